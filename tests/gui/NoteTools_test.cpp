// The note tools in the real window: the tip of the day, help, printing and
// mailing, as a user reaches them.
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/prntbase.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/app/MainFrame.h"
#include "ui/dialogs/DeletedNoteDialogs.h"
#include "ui/dialogs/DialogOptions.h"
#include "ui/dialogs/DlgAlarm.h"
#include "ui/dialogs/DlgHTMLTip.h"
#include "ui/dialogs/TabDialogs.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/UserFolders.h"
#include "platform/wx/FlatButton.h"
#include "platform/wx/HtmlEngine.h"
#include "store/NoteDatabase.h"
#include "tests/gui/GuiTestUtil.h"
#include "tools/DesktopEntry.h"
#include "ui/base/HelpBook.h"
#include "ui/views/NoteTitle.h"
#include "ui/views/PrintNote.h"

namespace {

// Tip pages are read from the source tree's resources, so the tip test below depends on that
// folder's files.
const std::string kTips = std::string(QN_SOURCE_DIR) + "/resources/tips";

// Returns the first shown top-level window of type T, or null; a hidden instance of T is passed
// over.
template <class T>
T* FindTopLevel()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* found = dynamic_cast<T*>(window); found && found->IsShown())
            return found;
    return nullptr;
}

// Runs `drive` on the modal dialog `T` once it is up, while `open` shows it.
template <class T>
bool WithModal(const std::function<void()>& open, const std::function<void(T&)>& drive)
{
    // `poll` re-posts itself with CallAfter until a T is up and modal, then runs `drive` once.
    // Because `open()` blocks in the dialog's modal loop, the posted calls run inside that loop,
    // and `drive` must close the dialog or `open()` never returns. `driven` tells the caller
    // whether `drive` ran at all.
    bool driven = false;
    std::function<void()> poll;
    poll = [&] {
        T* dialog = FindTopLevel<T>();
        if (!dialog || !dialog->IsModal()) {
            wxTheApp->CallAfter(poll);
            return;
        }
        drive(*dialog);
        driven = true;
    };
    // Posted before `open()`, so the first poll waits in the queue until the modal loop starts
    // processing events.
    wxTheApp->CallAfter(poll);
    open();
    return driven;
}

void PressKey(wxWindow& window, int key)
{
    // Builds a char-hook event and hands it straight to the window's handlers. The key never goes
    // through the desktop, so focus and timing play no part.
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.SetEventObject(&window);
    window.ProcessWindowEvent(event);
}

void Click(wxWindow& dialog, int id)
{
    // A missing or non-button window fails the ASSERT, which returns from Click only; the calling
    // test carries on.
    auto* button = wxDynamicCast(dialog.FindWindow(id), wxButton);
    ASSERT_NE(button, nullptr);
    // A synthetic button event sent through the button itself, so the dialog's handler sees it as
    // a click with the button as its source.
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

std::string TipName(const CDlgHTMLTip& tip)
{
    // Keeps what follows the last '/': "…/tips/tip_24.htm" gives "tip_24.htm". With no '/' at all,
    // rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept.
    const std::string& path = tip.ShownTipPath();
    return path.substr(path.rfind('/') + 1);
}

// The tip on show has loaded and its page holds `text`.
bool TipShows(CDlgHTMLTip& tip, const std::string& text)
{
    // Both the load flag and the page text must hold together; the wait is up to 30 seconds.
    return PumpUntil([&] { return tip.TipLoaded() && tip.TipView()->BodyText().find(text) != std::string::npos; },
                     30000);
}

TEST(NoteTools, TipOfTheDayFromTheMenuGoesRoundAndKeepsItsSettings)
{
    // The settings are written before Open, so the window starts with tip 24 as the last one and
    // the tip set to show at start-up.
    CWindowFixture window;
    window.AddStoreNote("Groceries", "<p>milk</p>");
    window.PreparedStore().Settings().SetLastTipId(24);
    window.PreparedStore().Settings().SetShowTipOfDay(1);
    ASSERT_TRUE(window.PreparedStore().WriteSettings());
    window.Open();
    // Set after Open, on the live context, before the menu command looks up tip pages.
    Ctx().tipsFolder = kTips;

    const bool driven = WithModal<CDlgHTMLTip>([] { ASSERT_TRUE(Ctx().commands->Run(ID_TIP_OF_THE_DAY)); },
                                               [](CDlgHTMLTip& tip) {
        // The menu shows the stored last tip first, not the one after it.
        EXPECT_EQ(TipName(tip), "tip_24.htm");
        EXPECT_TRUE(TipShows(tip, "Keep it running"));
        EXPECT_TRUE(tip.ShowAtStartup()->IsChecked());
        Click(tip, CDlgHTMLTip::IdNextTip);
        EXPECT_EQ(TipName(tip), "tip_25.htm");
        EXPECT_TRUE(TipShows(tip, "Help is one key away"));
        // 26 to 50 have no page: round to the first.
        Click(tip, CDlgHTMLTip::IdNextTip);
        EXPECT_EQ(TipName(tip), "tip_01.htm");
        EXPECT_TRUE(TipShows(tip, "Welcome to Quillnote"));
        // Unticked before closing, so the write-back of the start-up setting can be checked after
        // Close.
        tip.ShowAtStartup()->SetValue(false);
        PressKey(tip, WXK_ESCAPE); // closes as Close does
    });
    // False here means the dialog was never found modal and none of the checks inside ran.
    EXPECT_TRUE(driven);
    EXPECT_EQ(FindTopLevel<CDlgHTMLTip>(), nullptr);
    window.Close();
    // What the settings file now holds.
    EXPECT_EQ(window.PreparedStore().Settings().LastTipId(), 2);
    EXPECT_EQ(window.PreparedStore().Settings().ShowTipOfDay(), 0);
}

// The program itself at start-up: the tip when the settings ask for it.
TEST(NoteTools, TheTipOfTheDayOpensAtStartWhenTheSettingsSaySo)
{
    // The same start-up run both ways: with show 1 a tip must be reported, with show 0 none may
    // be.
    for (int show : {1, 0}) {
        SCOPED_TRACE(show);
        CWindowFixture window;
        window.AddStoreNote("Groceries", "<p>milk</p>");
        window.PreparedStore().Settings().SetShowTipOfDay(show);
        window.PreparedStore().Settings().SetLastTipId(3);
        ASSERT_TRUE(window.PreparedStore().WriteSettings());
        CTempDir run;
        const std::string events = run / "events";
        // The events file exists empty before start, so waiting and reading see only what this run
        // writes.
        WriteBytes(events, "");
        // Runs the program as its own process on the prepared store, reporting what it does as
        // lines in the events file.
        const pid_t pid = StartProgram(window.Store(), events);
        ASSERT_GT(pid, 0);
        if (show) {
            // tip_03 follows from SetLastTipId(3) above.
            EXPECT_TRUE(WaitForEvent(events, "tip tip_03.htm", 60000)) << ReadBytes(events);
        }
        // Waiting for "loaded " first means the program got far enough to have shown a tip if it
        // were going to.
        EXPECT_TRUE(WaitForEvent(events, "loaded ", 60000));
        ::kill(pid, SIGTERM);
        int status = 0;
        EXPECT_TRUE(WaitForExit(pid, status, 60000));
        // Read only after the program has exited, so no late tip line can still arrive.
        if (!show) {
            EXPECT_EQ(ReadBytes(events).find("tip "), std::string::npos) << ReadBytes(events);
        }
    }
}

TEST(NoteTools, F1AndTheHelpMenuOpenTheirTopics)
{
    CWindowFixture window;
    window.AddStoreNote("Groceries", "<p>milk</p>");
    window.Open();
    Ctx().help->SetFolder(std::string(QN_SOURCE_DIR) + "/resources/help");
    // The note body takes the focus, so F1 is pressed inside the HTML engine rather than in a wx
    // control.
    ShownPane()->m_view->Focus();
    ASSERT_TRUE(PumpUntil([] { return ShownEngine()->HasFocus(); }, 30000));
    wxUIActionSimulator keys;
    keys.Char(WXK_F1);
    EXPECT_TRUE(PumpUntil([] { return Ctx().help->ShownPage() == "keyboard.html"; }, 30000)) << Ctx().help->ShownPage();
    // The title comes from the page's markup; a page shown as plain text would not give this
    // title.
    EXPECT_EQ(Ctx().help->ShownTitle(), "Keyboard shortcuts") << "read as a page, not shown as text";

    struct Case {
        int command;
        const char* page;
    } cases[] = {{ID_FAQ, "faq.html"}, {ID_HELP_TOPICS, "contents.html"}, {ID_KEYBOARD_SHORTCUTS, "keyboard.html"}};
    // Each command must switch the one help window to its own page, in turn.
    for (const Case& c : cases) {
        ASSERT_TRUE(Ctx().commands->Run(c.command));
        EXPECT_TRUE(PumpUntil([&] { return Ctx().help->ShownPage() == c.page; }, 30000))
            << c.page << " " << Ctx().help->ShownPage();
    }
    // The help window, open still, goes with the main window.
    wxWeakRef<wxWindow> help(Ctx().help->Window());
    // The weak reference must be live before Close for the check after it to mean anything.
    ASSERT_TRUE(help);
    window.Close();
    EXPECT_FALSE(help);
}

TEST(NoteTools, EachDialogsHelpButtonOpensItsPage)
{
    CWindowFixture window;
    window.AddStoreNote("Groceries", "<p>milk</p>");
    window.Open();
    CAppContext& ctx = Ctx();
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
        // Closing the help and setting its folder afresh means each case starts from no page
        // shown, so a page left over from the last dialog cannot pass.
        Ctx().help->Close();
        Ctx().help->SetFolder(std::string(QN_SOURCE_DIR) + "/resources/help");
        wxDialog* dialog = c.make();
        // The test expects the window with this id in every one of these dialogs to be a button
        // labelled "&Help".
        auto* help = dynamic_cast<wxButton*>(dialog->FindWindow(1116));
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->GetLabel(), "&Help");
        wxCommandEvent click(wxEVT_BUTTON, help->GetId());
        click.SetEventObject(help);
        help->ProcessWindowEvent(click);
        // The page must change in response to the click alone; the dialog is never shown.
        EXPECT_TRUE(PumpUntil([&c] { return Ctx().help->ShownPage() == c.page; }, 30000)) << Ctx().help->ShownPage();
        // Gone for good before the window it works on: a dialog deleted
        // later, at some idle time, would reach a context already freed.
        wxWeakRef<wxDialog> alive(dialog);
        dialog->Destroy();
        // The weak reference clears only once the dialog is really deleted, which Destroy may put
        // off until idle time.
        ASSERT_TRUE(PumpUntil([&alive] { return !alive; }, 5000));
    }
}

// Sets up one shown note whose title holds '&', so the printed heading shows whether the title is
// escaped.
struct CPrintedNote {
    CWindowFixture window;
    long long id = 0;
    std::string before;
    CPrintedNote()
    {
        id = window.AddStoreNote("Groceries & more", "<p>milk and eggs</p>");
        window.Open();
        ShownTitleBar()->SelectTitleBar(false);
        // The note file's bytes before any printing, compared afterwards to show printing leaves
        // the note file alone.
        before = window.NoteFileBytes(id, ".htm");
    }
};

TEST(NoteTools, PrintPreviewShowsTheNoteUnderItsTitle)
{
    CPrintedNote note;
    EXPECT_TRUE(Ctx().commands->IsEnabled(ID_PRINT_PREVIEW));
    ASSERT_TRUE(Ctx().commands->Run(ID_PRINT_PREVIEW));
    ASSERT_TRUE(PumpUntil([] { return FindTopLevel<wxPreviewFrame>() != nullptr; }, 30000));
    wxPreviewFrame* preview = FindTopLevel<wxPreviewFrame>();
    const std::string& page = Ctx().printing->LastPage();
    // The page text is the HTML that printing built, kept by the printing object.
    const size_t body = page.find("<body>");
    ASSERT_NE(body, std::string::npos) << page;
    // Skips the 6 characters of "<body>", and rfind at position 0 only matches at the very start,
    // so the body must begin with the escaped title heading, a rule, then the note.
    EXPECT_EQ(page.substr(body + 6).rfind("<p><b><font size=\"5\">Groceries &amp; more</font></b></p><hr><p>milk", 0),
              0u)
        << page;
    preview->Close(true);
    // The result is not checked; the wait only lets the preview frame go before the file
    // comparison.
    PumpUntil([] { return FindTopLevel<wxPreviewFrame>() == nullptr; }, 30000);
    EXPECT_EQ(note.window.NoteFileBytes(note.id, ".htm"), note.before) << "the heading goes into a copy";
}

TEST(NoteTools, PrintingToAPdfFileHoldsTheTitleAndTheBody)
{
    CTempDir out;
    CPrintedNote note;
    // Twice: the hidden print view is made once and loads each print afresh.
    for (const char* name : {"first.pdf", "second.pdf"}) {
        SCOPED_TRACE(name);
        const std::string pdf = out / name;
        // Sends the next print to this file instead of a printer; cleared again right after the
        // wait.
        Ctx().printing->SetPrintToFile(pdf);
        ASSERT_TRUE(Ctx().commands->Run(ID_PRINT));
        // Pending and None both mean the print has not finished, so the wait ends only on a final
        // result.
        ASSERT_TRUE(PumpUntil([] { return Ctx().printing->LastResult() != PrintResult::Pending &&
                                          Ctx().printing->LastResult() != PrintResult::None; }, 60000));
        Ctx().printing->SetPrintToFile({});
        ASSERT_EQ(Ctx().printing->LastResult(), PrintResult::Done);
        // pdftotext, an outside program, writes the PDF's text to standard output for the checks
        // below.
        const CommandResult text = RunCommand("pdftotext " + ShellQuote(pdf) + " -");
        ASSERT_EQ(text.status, 0) << text.err;
        const size_t title = text.out.find("Groceries & more");
        EXPECT_NE(title, std::string::npos) << text.out;
        // The body is searched from the title's position on, so it must come after the title.
        EXPECT_NE(text.out.find("milk and eggs", title), std::string::npos) << text.out;
    }
    EXPECT_EQ(note.window.NoteFileBytes(note.id, ".htm"), note.before);
}

// A stand-in xdg-email first on PATH, writing down its arguments.
class CFakeMail {
public:
    // Saves PATH, then puts its own bin folder first, so a program run from this test's process
    // finds this xdg-email before any other.
    CFakeMail() : m_path(std::getenv("PATH"))
    {
        ::mkdir((m_dir / "bin").c_str(), 0755);
        const std::string script = m_dir / "bin/xdg-email";
        // The script writes its arguments one per line to a temporary file, then renames it, so
        // Args never reads a half-written list.
        WriteBytes(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
        ::chmod(script.c_str(), 0755);
        ::setenv("PATH", (m_dir / "bin:" + m_path).c_str(), 1);
    }
    // Puts PATH back when the object goes.
    ~CFakeMail() { ::setenv("PATH", m_path.c_str(), 1); }
    // Reads the argument list the script last wrote.
    std::string Args() const { return ReadBytes(m_dir / "bin/xdg-email.args"); }

private:
    CTempDir m_dir;
    std::string m_path;
};

// A note whose page has not loaded yet (its pane has just been handed to it)
// is loaded first and mailed once it has.
TEST(NoteTools, MailingANoteNotLoadedYetLoadsItFirst)
{
    // Made before the window, so PATH already points at the script when mailing runs.
    CFakeMail mail;
    CWindowFixture window;
    window.AddStoreNote("Unloaded", "<p>inside the note</p>");
    window.PreparedStore().Settings().SetNoteEmailType(0);
    ASSERT_TRUE(window.PreparedStore().WriteSettings());
    window.Open();
    // Loading has started but the page is not there yet, which the next line confirms.
    ShownPane()->Load();
    ASSERT_FALSE(ShownPane()->HasDocument());
    auto* button = static_cast<CFlatButton*>(ShownTitleBar()->FindWindow(CNoteTitle::IdMail));
    ASSERT_TRUE(button && button->IsEnabled());
    button->Click();
    // Checked right after the click with no pumping, so mailing cannot happen at the click itself.
    EXPECT_TRUE(mail.Args().empty()) << "nothing is mailed before the page is there";
    ASSERT_TRUE(PumpUntil([&] { return !mail.Args().empty(); }, 30000));
    // The subject is the title and the body is the note's text, without the HTML tags.
    EXPECT_EQ(mail.Args(), "--utf8\n--subject\nUnloaded\n--body\ninside the note\n");
    // The pending mail request is cleared once it has been carried out.
    EXPECT_FALSE(Ctx().mailAfterLoad);
}

TEST(NoteTools, WithoutAMailProgramTheUserIsTold)
{
    CWindowFixture window;
    window.AddStoreNote("Lonely", "<p>x</p>");
    window.Open();
    // PATH is kept so it can be put back after the dialog check.
    const std::string path = std::getenv("PATH");
    CTempDir empty;
    ::setenv("PATH", empty.Path().c_str(), 1);
    // The message box is answered by the test harness rather than shown, and its text must hold
    // this phrase.
    CExpectMessageHolding told("Message", {"Unable to access MAPI"});
    wxTEST_DIALOG(static_cast<CFlatButton*>(ShownTitleBar()->FindWindow(CNoteTitle::IdMail))->Click(), told);
    ::setenv("PATH", path.c_str(), 1);
}

// Runs a launcher on the desktop as the desktop would; what the stand-in
// xdg-open was given.
std::vector<std::string> Launch(const std::string& launcher)
{
    // Cleared first, so only what this launch opens is returned.
    ClearOpenedUrls();
    // GIO reads the launcher file as the desktop does; null means it could not be parsed.
    GDesktopAppInfo* app = g_desktop_app_info_new_from_filename(launcher.c_str());
    EXPECT_NE(app, nullptr) << launcher;
    if (!app)
        return {};
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(app), nullptr, nullptr, nullptr));
    g_object_unref(app);
    // After 30 seconds with nothing opened, the empty list is returned and the caller's comparison
    // fails.
    PumpUntil([] { return !OpenedUrls().empty(); }, 30000);
    return OpenedUrls();
}

TEST(NoteTools, TheDesktopMenuPutsTheNoteThereAndTakesItAway)
{
    CWindowFixture window;
    const long long id = window.AddStoreNote("Trip", "<p>passport</p>");
    // An attachment for this note, named after its id, which the desktop copy must carry along.
    WriteBytes(window.Store() + "/html/bin/" + std::to_string(id) + "_map.pdf", "map");
    window.Open();
    // The desktop commands act on this title bar's note.
    Ctx().menuTitleBar = ShownTitleBar();
    const std::string desktop = DesktopFolder();
    const std::string notePath = Ctx().database.NoteFilePath(id);

    // Nothing of the note is on the desktop yet, so there is nothing to remove.
    EXPECT_FALSE(Ctx().commands->IsEnabled(ID_DESKTOP_VIEW_REMOVE));
    CExpectMessageHolding linked("Message", {"Note desktop link created"});
    wxTEST_DIALOG(ASSERT_TRUE(Ctx().commands->Run(ID_DESKTOP_LINK)), linked);
    // Exactly one path is opened, the note's own file.
    EXPECT_EQ(Launch(desktop + "/Trip.desktop"), std::vector<std::string>{notePath}) << "the launcher opens the note";

    CExpectMessageHolding copied("Message", {"Note copied to desktop"});
    wxTEST_DIALOG(ASSERT_TRUE(Ctx().commands->Run(ID_DESKTOP_COPY)), copied);
    EXPECT_EQ(ReadBytes(desktop + "/Trip.htm"), ReadBytes(notePath));
    // The attachment lands in a bin folder on the desktop, next to the copied note.
    EXPECT_EQ(ReadBytes(desktop + "/bin/" + std::to_string(id) + "_map.pdf"), "map");

    // No desktop views here: the user is told, and nothing is made.
    EXPECT_TRUE(Ctx().commands->IsEnabled(ID_DESKTOP_VIEW_REMOVE));
    // While the note is on the desktop, creating a desktop view is not offered.
    EXPECT_FALSE(Ctx().commands->IsEnabled(ID_DESKTOP_VIEW_CREATE));
    CExpectMessageHolding removed("Message", {"Note removed from the desktop"});
    wxTEST_DIALOG(ASSERT_TRUE(Ctx().commands->Run(ID_DESKTOP_VIEW_REMOVE)), removed);
    std::vector<std::string> left;
    CPosixFileSystem fs;
    // After the removal the desktop folder must be empty: the launcher, the copied note and its
    // bin folder are all gone.
    ASSERT_TRUE(fs.ListFolder(desktop, left));
    EXPECT_TRUE(left.empty()) << left.front();
    CExpectMessageHolding none("Message", {"cannot show a note on itself"});
    // Run anyway, the command still answers with a message.
    wxTEST_DIALOG(ASSERT_TRUE(Ctx().commands->Run(ID_DESKTOP_VIEW_CREATE)), none);
}

// A note path with blanks, '%', quotes and shell syntax reaches the opener
// as one whole argument, and runs nothing.
TEST(NoteTools, ALauncherForAnAwkwardPathOpensExactlyThatPath)
{
    CTempDir dir;
    CPosixFileSystem fs;
    // An opener that writes down how many arguments it got, and each.
    ASSERT_TRUE(fs.CreateFolder(dir / "bin"));
    // The first line written is the argument count, then one line for each argument.
    WriteBytes(dir / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args\"\n");
    ::chmod((dir / "bin/xdg-open").c_str(), 0755);
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (dir / "bin:" + path).c_str(), 1);
    // Holds blanks, '%', double quotes, a backslash, and both kinds of shell command substitution.
    const std::string odd = dir / "My Notes 100% \"q\" $(touch pwned) `id` \\n/html/1.htm";
    std::string error;
    // Writes Odd.desktop into the temporary folder for this path.
    ASSERT_TRUE(CreateNoteLauncher(fs, dir.Path(), "Odd", odd, 1, error)) << error;
    GDesktopAppInfo* app = g_desktop_app_info_new_from_filename((dir / "Odd.desktop").c_str());
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(app), nullptr, nullptr, nullptr));
    g_object_unref(app);
    // The opener runs on its own, so the test waits for its file to appear.
    EXPECT_TRUE(PumpUntil([&] { return fs.Exists(dir / "bin/xdg-open.args"); }, 30000));
    ::setenv("PATH", path.c_str(), 1);
    // "1" first means one argument, and that argument equals the path exactly.
    EXPECT_EQ(ReadBytes(dir / "bin/xdg-open.args"), "1\n" + odd + "\n");
    // No "pwned" file means the $( ) part was never run by a shell.
    EXPECT_FALSE(fs.Exists(dir / "pwned"));
}

} // namespace
