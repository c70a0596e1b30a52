/*
 * Test and timing hooks switched on by environment variables. ReportAppEvent first traces the line
 * through TraceStart, then appends it to the log file; in a timing run, a line starting with
 * "loaded" or a "ready" line asks the wx main loop to end once the current event is done.
 */
#include "ui/base/AppEvents.h"

#include <cstdio>
#include <cstdlib>
#include <wx/app.h>

#include "platform/Clock.h"

void ReportAppEvent(const std::string& line)
{
    TraceStart(line.c_str());
    const char* path = std::getenv("QUILLNOTE_EVENT_LOG");
    // An unset or empty variable turns logging off.
    if (!path || !*path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
    // Timing runs end once the window is up with its first note.
    if (QuitWhenReady() && (line.rfind("loaded", 0) == 0 || line == "ready") && wxTheApp)
        wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
}

void TraceStart(const char* stage)
{
    const char* trace = std::getenv("QUILLNOTE_TRACE_START");
    if (!trace || *trace != '1')
        return;
    std::fprintf(stderr, "quillnote: start %.1f ms %s\n", ProcessAgeMilliseconds(), stage);
}

bool QuitWhenReady()
{
    const char* path = std::getenv("QUILLNOTE_EVENT_LOG");
    const char* quit = std::getenv("QUILLNOTE_QUIT_WHEN_READY");
    return path && *path && quit && *quit == '1';
}
