#pragma once
#include <string>
#include <vector>

// The running program's full path; empty when the system cannot tell it.
std::string RunningProgramPath();

// The folders that may hold the program's own read-only files (the tips,
// the help book, the default reminder sound), best first:
//  - $QUILLNOTE_DATA_DIR, when set;
//  - <prefix>/share/quillnote for a program installed as <prefix>/bin/quillnote;
//  - share/quillnote beside the program, where the build puts them.
// `programPath` is the running program's full path (empty when unknown).
std::vector<std::string> DataFolders(const std::string& programPath);

// The first existing `relative` (e.g. "sounds/alarm.wav") under DataFolders()
// of the running program; empty when none holds it.
std::string FindDataFile(const std::string& relative);
