#include "app/AppEvents.h"

#include <cstdio>
#include <cstdlib>
#include <wx/app.h>

#include "platform/wx/Termination.h"

void ReportAppEvent(const std::string& line)
{
    const char* path = std::getenv("QUILLNOTE_EVENT_LOG");
    if (!path || !*path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
    // Timing runs end once the window is up with its first note.
    const char* quit = std::getenv("QUILLNOTE_QUIT_WHEN_READY");
    if (quit && *quit == '1' && (line.rfind("loaded", 0) == 0 || line == "ready") && wxTheApp)
        wxTheApp->CallAfter([] {
            // A dialog on screen (the tip of the day) ends first; the main loop after it.
            EndModalDialogs();
            wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
        });
}
