// The reminders' share of the note list's tick in the real window, with
// 100,000 reminders and none due: the check itself (the scheduler alone,
// as the core's benchmark runs it) beside the whole of the window's tick
// work (check, title bars, tray), and the tray's blinking tick while
// reminders wait. Run on a display: scripts/with-xvfb.sh build/gui_reminder_tick_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "ui/base/AppContext.h"
#include "ui/app/MainFrame.h"
#include "ui/app/QuillnoteApp.h"
#include "platform/Clock.h"
#include "reminders/AlarmList.h"
#include "ui/reminders/ReminderWindow.h"

namespace {

constexpr int64_t kNow = 1700467200; // Monday 20 November 2023, 08:00 UTC
constexpr int kReminders = 100000;

CFixedClock g_clock(kNow);
CMainFrame* g_frame = nullptr;

// Half daily reminders (one to seven weekdays), half one-time ones ahead, as the core's benchmark has them.
void Fill(CAlarmList& list, int count)
{
    for (int i = 1; i <= count; ++i) {
        auto r = std::make_unique<CAlarmRecord>();
        r->m_noteId = i;
        r->m_notify = CAlarmRecord::NotifyPopup;
        r->m_handledUntil = kNow - 3600;
        if (i % 2) {
            r->m_eventType = CAlarmRecord::EventDaily;
            r->m_hour = static_cast<uint8_t>(i % 24);
            r->m_minute = static_cast<uint8_t>(i % 60);
            r->m_weekdays = static_cast<uint8_t>(1 + i % 127);
        } else {
            r->m_eventType = CAlarmRecord::EventOneTime;
            r->m_oneTime = kNow + 86400 + i;
        }
        if (!list.InsertAlarm(std::move(r)))
            std::abort();
    }
}

CReminderWindow& Reminders()
{
    return *g_frame->Context().reminders;
}

void BM_SchedulerCheckOnly(benchmark::State& state)
{
    for (auto _ : state) {
        g_clock.Advance(1);
        auto fired = Reminders().Scheduler().CheckAlarms();
        benchmark::DoNotOptimize(fired);
        if (!fired.empty())
            state.SkipWithError("a reminder fired");
        g_clock.Set(kNow);
    }
    state.counters["reminders"] = static_cast<double>(g_frame->Context().alarms.Records().size());
}
BENCHMARK(BM_SchedulerCheckOnly)->Unit(benchmark::kMillisecond);

void BM_WindowCheckTick(benchmark::State& state)
{
    for (auto _ : state) {
        g_clock.Advance(1);
        Reminders().OnTick(4); // a tick that runs the check
        g_clock.Set(kNow);
    }
    if (Reminders().Scheduler().HasPendingReminders())
        state.SkipWithError("a reminder fired");
    state.counters["reminders"] = static_cast<double>(g_frame->Context().alarms.Records().size());
}
BENCHMARK(BM_WindowCheckTick)->Unit(benchmark::kMillisecond);

void BM_WindowOtherTick(benchmark::State& state)
{
    for (auto _ : state)
        Reminders().OnTick(2); // neither check nor blink
}
BENCHMARK(BM_WindowOtherTick)->Unit(benchmark::kMicrosecond);

class CBenchApp : public wxApp {
public:
    bool OnInit() override
    {
        PrepareGuiProcess();
        SetDefaultClock(&g_clock);
        m_store = wxFileName::CreateTempFileName("qn-bench");
        wxRemoveFile(m_store);
        wxMkdir(m_store);
        g_frame = CMainFrame::Open(std::string(m_store.utf8_str()));
        Fill(g_frame->Context().alarms, kReminders);
        CallAfter([this] {
            benchmark::RunSpecifiedBenchmarks();
            g_frame->CloseAndExit();
            wxFileName::Rmdir(m_store, wxPATH_RMDIR_RECURSIVE);
        });
        return true;
    }

private:
    wxString m_store;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new CBenchApp);
    return wxEntry(argc, argv);
}
