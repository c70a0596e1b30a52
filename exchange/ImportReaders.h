#pragma once
// The reader of each import format. Each reads its sources into the
// session: notes it adds, notes it skips with their reason; a failure of the
// store's side (a file that cannot be written) or a cancel fails the session.
#include <string>
#include <vector>

class CImportSession;

void ReadEnexFile(CImportSession& session, const std::string& path);
void ReadTomboyNotes(CImportSession& session, const std::vector<std::string>& paths);
void ReadMarkdownNotes(CImportSession& session, const std::vector<std::string>& paths);
