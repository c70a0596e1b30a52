#pragma once
#include <string>

class CAlarmList;
class CNoteDatabase;

// The process-wide note store; lives from first use to process end.
CNoteDatabase& TheDatabase();
// The process-wide reminder list the store links its notes to.
CAlarmList& TheAlarms();

// Loads the store from `storeDir`, or from the folder the location rules
// choose when it is empty, with the window's services (message boxes,
// screen size). Every record reference held elsewhere becomes invalid.
void LoadNoteStore(const std::string& storeDir);

// Test hook: when the environment names a file in QUILLNOTE_EVENT_LOG, each
// call appends one line to it ("loaded <NoteId>", "ready", "raised").
// Nothing happens otherwise. With QUILLNOTE_QUIT_WHEN_READY=1 as well, the
// program ends after the first "loaded" or "ready" (for whole-process timings).
void ReportAppEvent(const std::string& line);
