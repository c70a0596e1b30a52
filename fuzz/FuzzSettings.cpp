// The settings file as a start reads it (any encoding the program accepts):
// the load ends, and settings that were read are written back and read again
// with the same tags and tabs.
#include "fuzz/FuzzStore.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "reminders/AlarmList.h"
#include "store/NoteDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzStore store;
    const std::string& folder = store.Fresh();
    CFuzzStore::WriteFile(folder + "/Quillnote.ini", data, size);

    CFixedClock clock(1765800000);
    CPosixFileSystem fs;
    CAlarmList alarms(clock, fs);
    CStoreServices services;
    services.clock = &clock;
    services.alarms = &alarms;
    CNoteDatabase db(services);
    db.SetFixedStorageFolder(folder);
    (void)db.Load();
    if (db.SettingsUnreadable())
        return 0;
    const size_t tags = db.Tags().size(), tabs = db.Tabs().size();
    if (!db.WriteSettings() || !db.WriteTags() || !db.WriteTabs())
        return 0;

    CAlarmList alarmsAgain(clock, fs);
    services.alarms = &alarmsAgain;
    CNoteDatabase again(services);
    again.SetFixedStorageFolder(folder);
    (void)again.Load();
    QN_FUZZ_CHECK(!again.SettingsUnreadable());
    QN_FUZZ_CHECK(again.Tags().size() == tags);
    QN_FUZZ_CHECK(again.Tabs().size() == tabs);
    return 0;
}
