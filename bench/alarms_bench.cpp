// The once-a-second reminder check over a large alarm list with nothing due,
// and the start-up read of such a list.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "reminders/AlarmList.h"
#include "reminders/AlarmScheduler.h"
#include "store/NoteDatabase.h"

namespace {

constexpr int64_t kNow = 1700467200; // Monday 20 November 2023, 08:00 UTC

// Half daily reminders (one to seven weekdays), half one-time ones ahead.
void Fill(CAlarmList& list, int count)
{
    for (int i = 1; i <= count; ++i) {
        auto r = std::make_unique<CAlarmRecord>();
        r->m_noteId = i;
        r->m_notify = CAlarmRecord::NotifyPopup;
        // Handled an hour before now, so nothing in the past waits for the check.
        r->m_handledUntil = kNow - 3600;
        if (i % 2) {
            r->m_eventType = CAlarmRecord::EventDaily;
            r->m_hour = static_cast<uint8_t>(i % 24);
            r->m_minute = static_cast<uint8_t>(i % 60);
            // i % 24 and i % 60 spread the times. 1 + i % 127 ranges over 1 to 127, a nonzero mask
            // of at most seven bits, giving one to seven weekdays.
            r->m_weekdays = static_cast<uint8_t>(1 + i % 127);
        } else {
            r->m_eventType = CAlarmRecord::EventOneTime;
            // A day ahead plus i seconds, so none falls due within the one second the clock moves.
            r->m_oneTime = kNow + 86400 + i;
        }
        if (!list.InsertAlarm(std::move(r)))
            std::abort(); // every note id is new
    }
}

void BM_CheckAlarmsNothingDue(benchmark::State& state)
{
    CFixedClock clock(kNow);
    CAlarmList list(clock, DefaultFileSystem());
    Fill(list, static_cast<int>(state.range(0)));
    CNoteDatabase notes;
    CReminderServices services;
    services.clock = &clock;
    CAlarmScheduler scheduler(list, notes, services);
    for (auto _ : state) {
        // The clock returns to kNow after each check, so every iteration checks the same second
        // and nothing drifts into being due.
        clock.Advance(1); // a new second, as the tick sees it
        auto fired = scheduler.CheckAlarms();
        benchmark::DoNotOptimize(fired);
        if (!fired.empty())
            state.SkipWithError("a reminder fired");
        clock.Set(kNow);
    }
    // Items are alarms looked at, so the rate reads per reminder checked.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckAlarmsNothingDue)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadAlarms(benchmark::State& state)
{
    CFixedClock clock(kNow);
    std::string folder = std::filesystem::temp_directory_path() / "quillnote-alarms-bench-XXXXXX";
    // mkdtemp replaces the X's in place through the writable data() buffer.
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        // The writing list is scoped so that it is gone before the timed loads.
        CAlarmList source(clock, DefaultFileSystem());
        source.LoadAlarms(folder);
        Fill(source, static_cast<int>(state.range(0)));
        if (!source.SaveAlarms())
            std::abort();
    }
    CAlarmList list(clock, DefaultFileSystem());
    for (auto _ : state) {
        list.LoadAlarms(folder);
        benchmark::DoNotOptimize(list.Records().size());
    }
    // Reached only when the folder was made; the early return above created nothing to remove.
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadAlarms)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
