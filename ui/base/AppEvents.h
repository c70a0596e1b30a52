#pragma once
#include <string>

// Test hook: when the environment names a file in QUILLNOTE_EVENT_LOG, each
// call appends one line to it ("loaded <NoteId>", "ready", "raised",
// "tip tip_NN.htm").
// Nothing happens otherwise. With QUILLNOTE_QUIT_WHEN_READY=1 as well, the
// program ends after the first "loaded" or "ready" (for whole-process timings).
void ReportAppEvent(const std::string& line);
// True in such a timing run: nothing that waits for the user (the tip of the
// day) comes up.
bool QuitWhenReady();
// With QUILLNOTE_TRACE_START=1, says on stderr how far into the start the
// program is when it reaches `stage`: milliseconds since the process began.
void TraceStart(const char* stage);
