// The alarm file as a start reads it: every line becomes a reminder with its
// due times or is left out. A list that was read and written back reads again
// with as many reminders, and writes the very same file: what a save makes
// of a damaged file is stable from then on.
#include "fuzz/FuzzStore.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "reminders/AlarmList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzStore store;
    const std::string& folder = store.Fresh();
    CFuzzStore::WriteFile(folder + "/alarms.db", data, size);

    CFixedClock clock(1765800000);
    CPosixFileSystem fs;
    CAlarmList alarms(clock, fs);
    alarms.LoadAlarms(folder);
    const size_t count = alarms.Records().size();
    if (!alarms.SaveAlarms())
        return 0;
    const auto saved = CFuzzStore::Snapshot(folder);
    CAlarmList again(clock, fs);
    again.LoadAlarms(folder);
    QN_FUZZ_CHECK(again.Records().size() == count);
    QN_FUZZ_CHECK(again.SaveAlarms());
    QN_FUZZ_CHECK(CFuzzStore::Snapshot(folder) == saved);
    return 0;
}
