// A backup through the window's Backup Notes dialog (the worker thread, the
// progress bar and the file name moving, the window repainting) beside the
// same backup made by the backup core alone, in one process on one store.
// Run on a display: QN_BENCH_STORE=DIR QN_BENCH_OUT=DIR scripts/with-xvfb.sh build/gui_backup_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "ui/base/AppContext.h"
#include "ui/app/MainFrame.h"
#include "ui/app/QuillnoteApp.h"
#include "backup/BackupArchive.h"
#include "ui/dialogs/BackupDialogs.h"
#include "platform/UserMessages.h"
#include "store/NoteDatabase.h"

namespace {

CMainFrame* g_frame = nullptr;

std::string Archive(const char* name)
{
    const char* out = std::getenv("QN_BENCH_OUT");
    return std::string(out ? out : "/tmp") + "/" + name;
}

// The window's command: the dialog with the archive path set, Backup pressed,
// the event loop run until the dialog has closed itself.
void BM_WindowBackup(benchmark::State& state)
{
    CSilentMessages silent;
    for (auto _ : state) {
        const std::string archive = Archive("window.zip");
        std::remove(archive.c_str());
        CDlgBackup dialog(g_frame, g_frame->Context(), silent);
        dialog.PathEdit()->SetValue(wxString::FromUTF8(archive));
        dialog.Show();
        dialog.StartBackup();
        while (dialog.IsShown()) {
            wxTheApp->Yield(true);
            wxMilliSleep(1);
        }
    }
}
BENCHMARK(BM_WindowBackup)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same backup by the core alone, on this thread, reporting to nobody.
void BM_CoreBackup(benchmark::State& state)
{
    CSilentBackupProgress silent;
    for (auto _ : state) {
        const std::string archive = Archive("core.zip");
        std::remove(archive.c_str());
        CBackupResult result =
            BackupStorageFolder(g_frame->Context().database.StorageFolder(), archive, silent);
        if (result.status != BackupStatus::Succeeded)
            state.SkipWithError("the backup failed");
    }
}
BENCHMARK(BM_CoreBackup)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

class CBenchApp : public wxApp {
public:
    bool OnInit() override
    {
        PrepareGuiProcess();
        const char* store = std::getenv("QN_BENCH_STORE");
        g_frame = CMainFrame::Open(store ? store : "");
        CallAfter([this] {
            benchmark::RunSpecifiedBenchmarks();
            g_frame->CloseAndExit();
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
