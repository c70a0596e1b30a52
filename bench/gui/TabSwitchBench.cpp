// Switching tabs in the real window over a large store: each switch refills
// the note list and the sidebar and loads the tab's note into WebKit.
// Run on a display: QN_BENCH_STORE=DIR scripts/with-xvfb.sh build/gui_tab_switch_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "ui/base/AppContext.h"
#include "ui/app/MainFrame.h"
#include "ui/app/QuillnoteApp.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "ui/views/QuillnoteView.h"
#include "store/NoteDatabase.h"

namespace {

CMainFrame* g_frame = nullptr;

bool Loaded()
{
    // Loaded means the first visible entry has a pane whose document has finished loading; an
    // empty list counts as not loaded.
    CHTMLListBox* list = g_frame->Context().noteList;
    if (!list || list->VisibleEntries().empty())
        return false;
    CNotePane* pane = list->VisibleEntries().front()->pane;
    return pane && pane->HasDocument() && !pane->m_view->m_loading;
}

void PumpUntilLoaded()
{
    // The 30-second cap keeps a load that never finishes from hanging the run; that iteration then
    // times the cap.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Loaded() && std::chrono::steady_clock::now() < end) {
        // Yield(true) handles pending events on this thread, which the load needs to progress.
        wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
}

void BM_SwitchTab(benchmark::State& state)
{
    // Alternates between tabs 2 and 0 so every click changes the tab.
    int tab = 2;
    for (auto _ : state) {
        g_frame->Context().noteTab->ClickTab(tab);
        PumpUntilLoaded();
        tab = tab == 2 ? 0 : 2;
    }
    // Records the store's size beside the timing.
    state.counters["notes"] = g_frame->Context().database.TotalCount();
}
BENCHMARK(BM_SwitchTab)->Unit(benchmark::kMillisecond)->MinTime(3.0);

class CBenchApp : public wxApp {
public:
    bool OnInit() override
    {
        PrepareGuiProcess();
        const char* store = std::getenv("QN_BENCH_STORE");
        g_frame = CMainFrame::Open(store ? store : "");
        // A user tab with every other note, beside "All Notes".
        CAppContext& ctx = g_frame->Context();
        CNoteDatabase& db = ctx.database;
        // The new tab holds only this tag, in its first slot; the other slots stay 0.
        const int32_t tag = db.Tags().Add("Half").m_id;
        db.Tabs().Add("Half", {tag, 0, 0, 0, 0});
        // Every even index, half of the notes, gets the tag in slot 0, replacing whatever tag was
        // there.
        for (size_t i = 0; i < db.Notes().size(); i += 2) {
            TagSlots tags = db.Notes()[i].m_tagIds;
            tags[0] = tag;
            db.SetNoteTags(db.Notes()[i], tags);
        }
        // Rebuilt after the tab and the tag changes, so the tab bar reflects both.
        ctx.noteTab->Rebuild();
        CallAfter([this] {
            // Waits for the first note so the first timed switch does not also pay for start-up.
            PumpUntilLoaded();
            benchmark::RunSpecifiedBenchmarks();
            ExitMainLoop();
        });
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new CBenchApp);
    return wxEntry(argc, argv);
}
