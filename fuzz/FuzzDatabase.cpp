// The note database as a start reads it: whatever the file holds, the load
// ends, and a database that was read is written back and read again with the
// same notes.
#include "fuzz/FuzzStore.h"
#include "reminders/AlarmList.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "store/NoteDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzStore store;
    const std::string& folder = store.Fresh();
    CFuzzStore::WriteFile(folder + "/Quillnote.db", data, size);

    CFixedClock clock(1765800000);
    CPosixFileSystem fs;
    CAlarmList alarms(clock, fs);
    CStoreServices services;
    services.clock = &clock;
    services.alarms = &alarms;
    CNoteDatabase db(services);
    db.SetFixedStorageFolder(folder);
    if (!db.Load() || db.DatabaseUnreadable())
        return 0;
    for (int order = 0; order <= 6; ++order)
        (void)db.GetSortedNotes(order);
    const size_t count = db.Notes().size();
    if (!db.WriteDatabase())
        return 0;

    CAlarmList alarmsAgain(clock, fs);
    services.alarms = &alarmsAgain;
    CNoteDatabase again(services);
    again.SetFixedStorageFolder(folder);
    QN_FUZZ_CHECK(again.Load() && !again.DatabaseUnreadable());
    QN_FUZZ_CHECK(again.Notes().size() == count);
    return 0;
}
