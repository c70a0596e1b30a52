// The main window under a window manager, as on a desktop: where it opens,
// and the program ended while help is open over one of its dialogs.
// This suite runs with openbox on its display (see tests.cmake).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>

#include <functional>
#include <wx/statbmp.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include "ui/base/AppContext.h"
#include "ui/app/MainFrame.h"
#include "ui/dialogs/DeletedNoteDialogs.h"
#include "ui/dialogs/DialogOptions.h"
#include "ui/dialogs/DlgAlarm.h"
#include "ui/dialogs/TabDialogs.h"
#include "ui/views/NotePane.h"
#include "platform/wx/FlatButton.h"
#include "platform/wx/Termination.h"
#include "store/NoteDatabase.h"
#include "tests/gui/GuiTestUtil.h"
#include "ui/base/HelpBook.h"
#include "ui/views/NoteTitle.h"

namespace {

wxPoint OpenAt(CWindowFixture& window, int x, int y)
{
    SavePlacement(window, x, y);
    window.Open();
    // The window manager places the window once it is mapped; give it time
    // (more on a loaded machine), then let it settle.
    PumpUntil([&window, x, y] { return window.frame->GetPosition() == wxPoint(x, y); }, 6000);
    PumpFor(500);
    return window.frame->GetPosition();
}

// The position was saved but never came back: the window manager placed the
// window where it liked.
TEST(Desktop, TheWindowOpensWhereItWasLeft)
{
    CWindowFixture window;
    window.AddStoreNote("Placed");
    const wxPoint at = OpenAt(window, 170, 140);
    EXPECT_EQ(at, wxPoint(170, 140));
    window.frame->Move(230, 90);
    PumpFor(800);
    const wxPoint moved = window.frame->GetPosition();
    window.Close();
    EXPECT_EQ(OpenAt(window, window.PreparedStore().Settings().PosX(), window.PreparedStore().Settings().PosY()),
              moved)
        << "saved at close, found again at the next start";
}

// On a busy desktop the window came up now and then at its smallest size,
// and that size was saved at the end. A window squashed like that in its
// first moments on screen gets its saved size back; one sized on purpose
// keeps its size.
TEST(Desktop, TheWindowOpensAtItsSavedSize)
{
    CWindowFixture window;
    window.AddStoreNote("Sized");
    CSettings& settings = window.PreparedStore().Settings();
    settings.SetPosX(120);
    settings.SetPosY(90);
    settings.SetWidth(1000);
    settings.SetHeight(650);
    ASSERT_TRUE(window.PreparedStore().WriteSettings());
    window.Open();
    const wxSize saved(1000, 650);
    ASSERT_TRUE(PumpUntil([&window, saved] { return window.frame->GetSize() == saved; }, 6000))
        << window.frame->GetSize().x << "x" << window.frame->GetSize().y;
    // What the window manager did on a loaded machine: the window at its least size.
    window.frame->SetSize(window.frame->GetMinSize());
    EXPECT_TRUE(PumpUntil([&window, saved] { return window.frame->GetSize() == saved; }, 6000))
        << window.frame->GetSize().x << "x" << window.frame->GetSize().y;
    // A size chosen on purpose stays (once the window manager's answers to
    // the sizes above have all come in).
    PumpFor(3500);
    ASSERT_EQ(window.frame->GetSize(), saved);
    const wxSize chosen(1010, 640);
    window.frame->SetSize(chosen);
    PumpFor(800);
    EXPECT_EQ(window.frame->GetSize(), chosen);
    window.Close();
    EXPECT_EQ(window.PreparedStore().Settings().Width(), chosen.x);
    EXPECT_EQ(window.PreparedStore().Settings().Height(), chosen.y);
}

// The names of the windows on the display, of every process.
std::string WindowNames()
{
    std::string names;
    if (FILE* tree = ::popen("xwininfo -root -tree 2>/dev/null", "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, tree)) > 0;)
            names.append(buf, n);
        ::pclose(tree);
    }
    return names;
}

// Help opened from a dialog runs an event loop of its own inside the
// dialog's. Ended then (a logout, kill -TERM), the program destroyed the main
// window, and with it the dialog still waiting in its loop, and crashed
// instead of closing.
TEST(Desktop, EndingTheProgramWhileHelpIsOpenOverADialogClosesIt)
{
    CTempDir work;
    const std::string events = work / "events";
    WriteBytes(events, "");
    // A new store: the tip of the day opens at the start, and has the focus.
    const pid_t pid = StartProgram(work / "store", events);
    ASSERT_GT(pid, 0);
    struct CKillAtEnd {
        pid_t pid;
        ~CKillAtEnd() { KillIfRunning(pid); }
    } killAtEnd{pid};
    ASSERT_TRUE(WaitForEvent(events, "tip ", 60000)) << ReadBytes(events);
    ASSERT_TRUE(PumpUntil([] { return WindowNames().find("\"Tip of the Day\"") != std::string::npos; }, 30000));
    PumpFor(500);
    wxUIActionSimulator().Char(WXK_F1);
    ASSERT_TRUE(PumpUntil([] { return WindowNames().find("\"Quillnote Help: ") != std::string::npos; }, 30000))
        << WindowNames();
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(WaitForExit(pid, status, 30000)) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The dialog the program runs modally now, when it is one of wx's.
wxDialog* ModalDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = wxDynamicCast(w, wxDialog); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

// The picture a window shows among its children, when it shows one.
bool ShowsAPicture(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* picture = wxDynamicCast(child, wxStaticBitmap);
            picture && picture->IsShown() && picture->GetBitmap().IsOk() && picture->GetSize().x >= 16)
            return true;
        if (ShowsAPicture(child))
            return true;
    }
    return false;
}

// Message boxes came up with neither caption nor icon: "Delete note [X]?"
// looked like any notice. The caption is read as the window manager has it.
TEST(Desktop, AMessageBoxShowsItsCaptionAndIcon)
{
    CWindowFixture window;
    window.AddStoreNote("Shopping");
    window.Open();
    struct Case {
        const char* caption;
        std::function<void()> show;
    } cases[] = {
        {"Message", [] { ShownTitleBar()->DeleteButton()->Click(); }},
        {"Error", [] { Ctx().messages.ShowMessage("Unable to open note", "Error", MsgButtons::Ok, MsgIcon::Error); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        bool named = false, pictured = false, looked = false;
        int tries = 0;
        wxTimer look;
        look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            named = WindowNames().find("\"" + std::string(c.caption) + "\": (") != std::string::npos;
            if (!named && ++tries < 50) {
                look.StartOnce(200);
                return;
            }
            wxDialog* dialog = ModalDialog();
            pictured = dialog && ShowsAPicture(dialog);
            looked = true;
            EndModalDialogs(); // answered Cancel (No)
        });
        look.StartOnce(300);
        c.show();
        ASSERT_TRUE(PumpUntil([&] { return looked; }, 15000));
        EXPECT_TRUE(named) << WindowNames();
        EXPECT_TRUE(pictured) << "the message box shows its icon";
    }
    EXPECT_EQ(SidebarTitles(), "Shopping") << "the question was answered No";
}

// F1 in a dialog opened nothing (only its Help button did), and Escape did
// not close the help window it opens over the dialog.
TEST(Desktop, F1InADialogOpensItsHelpAndEscapeClosesIt)
{
    CWindowFixture window;
    window.AddStoreNote("Groceries", "<p>milk</p>");
    window.Open();
    CAppContext& ctx = Ctx();
    ctx.help->SetFolder(std::string(QN_SOURCE_DIR) + "/resources/help");
    struct Case {
        const char* page;
        std::function<wxDialog*()> make;
    } cases[] = {
        {"options.html", [&ctx] { return new CDialogOptions(ctx.mainFrame, ctx); }},
        {"tabs.html", [&ctx] { return new CDlgTabConfig(ctx.mainFrame, ctx); }},
        {"deleted_notes.html", [&ctx] { return new CDlgPurgeNotes(ctx.mainFrame, ctx); }},
        {"alarm.html", [&ctx] { return new CDlgAlarm(ctx.mainFrame, ctx, *ShownPane()->Record()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        wxDialog* dialog = c.make();
        // Inside the dialog's loop: F1, then (inside help's own loop over the
        // dialog) Escape once the page shows, then the dialog ends.
        enum { Waiting, PressedF1, SawPage, PressedEscape, Done } state = Waiting;
        int ticks = 0;
        wxTimer steps;
        steps.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            ++ticks;
            wxWindow* help = ctx.help->Window();
            const bool helpShown = help && help->IsShown();
            if (state == Waiting && dialog->IsActive()) {
                wxUIActionSimulator().Char(WXK_F1);
                state = PressedF1;
            } else if (state == PressedF1 && ctx.help->ShownPage() == c.page && wxDynamicCast(help, wxTopLevelWindow) &&
                       wxDynamicCast(help, wxTopLevelWindow)->IsActive()) {
                state = SawPage;
                wxUIActionSimulator().Char(WXK_ESCAPE);
                state = PressedEscape;
            } else if (state == PressedEscape && !helpShown) {
                state = Done;
            }
            if (state == Done || ticks > 150) {
                steps.Stop();
                if (state != Done)
                    ADD_FAILURE() << "stopped at step " << state << ", help shows \"" << ctx.help->ShownPage() << "\"";
                ctx.help->EndGrab(); // its loop ends, and the dialog's can
                if (ctx.help->Window() && ctx.help->Window()->IsShown())
                    ctx.help->Window()->Close();
                dialog->CallAfter([dialog] { dialog->EndModal(wxID_CANCEL); });
            }
        });
        steps.Start(100);
        dialog->ShowModal();
        steps.Stop();
        EXPECT_GE(state, SawPage) << "F1 opened the page; help shows " << ctx.help->ShownPage();
        EXPECT_EQ(state, Done) << "Escape closed the help window";
        wxWeakRef<wxDialog> alive(dialog);
        dialog->Destroy();
        ASSERT_TRUE(PumpUntil([&alive] { return !alive; }, 5000));
        ctx.help->Close();
        ctx.help->SetFolder(std::string(QN_SOURCE_DIR) + "/resources/help");
    }
}

} // namespace
