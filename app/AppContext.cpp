/*
 * Keeps the process-wide note store and reminder list as function-local statics, each created on
 * its first call, and loads the store. LoadNoteStore gives the store its message, screen and alarm
 * services before it sets the folder and calls Load.
 */
#include "app/AppContext.h"

#include <cstdio>
#include <cstdlib>
#include <wx/app.h>

#include "platform/wx/WxScreenMetrics.h"
#include "platform/wx/WxUserMessages.h"
#include "reminders/AlarmList.h"
#include "store/NoteDatabase.h"

CNoteDatabase& TheDatabase()
{
    static CNoteDatabase database;
    return database;
}

CAlarmList& TheAlarms()
{
    static CAlarmList alarms;
    return alarms;
}

void LoadNoteStore(const std::string& storeDir)
{
    // These are static so the pointers handed to the store stay valid after this function returns.
    static CWxUserMessages messages;
    static CWxScreenMetrics screen;
    CAlarmList& alarms = TheAlarms();
    CStoreServices services;
    services.messages = &messages;
    services.screen = &screen;
    services.alarms = &alarms;
    CNoteDatabase& db = TheDatabase();
    db.SetServices(services);
    db.SetFixedStorageFolder(storeDir);
    db.Load();
}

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
    // rfind(..., 0) == 0 is a prefix test, so "loaded 42" matches. The exit is posted with
    // CallAfter, so the current event finishes first.
    if (quit && *quit == '1' && (line.rfind("loaded", 0) == 0 || line == "ready") && wxTheApp)
        wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
}
