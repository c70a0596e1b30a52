// The window driven from the keyboard, with real key presses: naming a new
// note and typing on, undo and redo in a note, moving through the sidebar.
#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/app/MainFrame.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "platform/TextCodec.h"
#include "platform/wx/FlatButton.h"
#include "platform/wx/HtmlEngine.h"
#include "store/NoteDatabase.h"
#include "tests/gui/GuiTestUtil.h"
#include "ui/views/NoteTitle.h"
#include "ui/views/ODrawLBox.h"

namespace {

std::string BodyText()
{
    return ShownEngine() ? ShownEngine()->BodyText() : std::string();
}

bool HasFocus(wxWindow* window)
{
    wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == window || window->IsDescendant(focus));
}

// Typing after Enter or Tab in a new note's title used to go nowhere until
// the body was clicked: the editor had the focus but no caret.
TEST(Keyboard, EnterOrTabAfterANewTitleTypesIntoTheNote)
{
    for (int key : {WXK_RETURN, WXK_TAB}) {
        SCOPED_TRACE(key == WXK_RETURN ? "Enter" : "Tab");
        CWindowFixture window;
        window.AddStoreNote("Older");
        window.Open();
        ASSERT_TRUE(window.frame->Commands().Run(ID_NEW));
        ASSERT_TRUE(PumpUntil([] { return ShownNoteLoaded() && ShownTitle() == "New Note"; }));
        wxTextCtrl* title = ShownTitleBar()->TitleEdit();
        ASSERT_TRUE(PumpUntil([title] { return HasFocus(title) && title->GetStringSelection() == "New Note"; }));
        wxUIActionSimulator keys;
        keys.Text("Groceries");
        ASSERT_TRUE(PumpUntil([] { return ShownTitle() == "Groceries"; }, 5000)) << ShownTitle();
        keys.Char(key);
        ASSERT_TRUE(PumpUntil([] { return ShownEngine()->HasFocus(); }, 5000));
        keys.Text("milk and eggs");
        EXPECT_TRUE(PumpUntil([] { return BodyText().find("milk and eggs") != std::string::npos; }, 5000))
            << BodyText();
        EXPECT_EQ(ShownTitle(), "Groceries");
        EXPECT_EQ(ShownPane()->Record()->m_editable, 1);
    }
}

// Renaming a locked note unlocked it: Enter in the title unlocked the note
// and wrote the editable field back as 1.
TEST(Keyboard, RenamingALockedNoteKeepsItLocked)
{
    CWindowFixture window;
    const long long id = window.AddStoreNote("Locked");
    window.Open();
    CNoteTitle* bar = ShownTitleBar();
    bar->EditCheck()->Click(); // lock
    ASSERT_EQ(ShownPane()->Record()->m_editable, 0);
    wxTextCtrl* title = bar->TitleEdit();
    title->SetFocus();
    title->SetInsertionPointEnd();
    ASSERT_TRUE(PumpUntil([title] { return HasFocus(title); }, 3000));
    wxUIActionSimulator keys;
    keys.Text(" away");
    ASSERT_TRUE(PumpUntil([] { return ShownTitle() == "Locked away"; }, 5000));
    keys.Char(WXK_RETURN);
    PumpFor(300);
    keys.Char(WXK_TAB);
    PumpFor(300);
    EXPECT_EQ(ShownPane()->Record()->m_editable, 0);
    EXPECT_FALSE(bar->EditCheck()->IsChecked());
    EXPECT_FALSE(ShownEngine()->DesignMode());
    // The database line ends "…,<editable>,<priority>" after the title; read it back.
    window.Close();
    CNoteDatabase& db = window.PreparedStore();
    const CNoteRecord* stored = db.FindNoteById(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->m_title, "Locked away");
    EXPECT_EQ(stored->m_editable, 0);
}

// Ctrl+Z did nothing in a note; and a note clicked into did not become the
// one that editing commands act on (the engine took the focus unseen by wx).
TEST(Keyboard, UndoAndRedoStepThroughTypingAndFormatting)
{
    CWindowFixture window;
    window.AddStoreNote("History", "<p>Start</p>");
    window.Open();
    CHtmlEngine* engine = ShownEngine();
    // Clicked into, as a user does: the note becomes the one commands act on.
    Ctx().sidebar->SetFocus();
    ASSERT_TRUE(PumpUntil([engine] { return !engine->HasFocus(); }, 3000)) << "the sidebar takes the focus first";
    Ctx().noteList->m_currentPane = nullptr;
    // On a loaded machine the window may still be settling: click where the note stays.
    wxPoint at = engine->Window()->GetScreenPosition();
    for (int i = 0; i < 30; ++i) {
        PumpFor(100);
        const wxPoint now = engine->Window()->GetScreenPosition();
        if (now == at)
            break;
        at = now;
    }
    wxUIActionSimulator keys;
    keys.MouseMove(engine->Window()->ClientToScreen(wxPoint(80, 12)));
    PumpFor(100);
    keys.MouseClick();
    ASSERT_TRUE(PumpUntil([engine] { return engine->HasFocus(); }, 3000));
    // The focus-in reaches the program a moment after the engine has the focus.
    EXPECT_TRUE(PumpUntil([] { return Ctx().noteList->m_currentPane == ShownPane(); }, 3000))
        << "a click into a note makes it the current one";
    ASSERT_TRUE(engine->RunScript("getSelection().selectAllChildren(document.body); getSelection().collapseToEnd()"));
    keys.Text(" typed");
    ASSERT_TRUE(PumpUntil([] { return BodyText().find("Start typed") != std::string::npos; }, 5000)) << BodyText();
    PumpFor(300);

    // Select all and type over it: the slip undo must take back.
    keys.Char('A', wxMOD_CONTROL);
    PumpFor(100);
    keys.Text("oops");
    ASSERT_TRUE(PumpUntil([] { return BodyText().find("Start") == std::string::npos; }, 5000)) << BodyText();
    keys.Char('Z', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([] { return BodyText().find("Start typed") != std::string::npos; }, 5000)) << BodyText();
    keys.Char('Y', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([] { return BodyText().find("Start") == std::string::npos; }, 5000)) << BodyText();
    keys.Char('Z', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([] { return BodyText().find("Start typed") != std::string::npos; }, 5000)) << BodyText();

    // Formatting, through the menu's commands.
    ASSERT_TRUE(engine->RunScript("getSelection().selectAllChildren(document.body)"));
    ASSERT_TRUE(engine->ExecCommand("bold"));
    ASSERT_TRUE(engine->QueryCommandState("bold"));
    ASSERT_TRUE(window.frame->Commands().Run(ID_UNDO));
    ASSERT_TRUE(engine->RunScript("getSelection().selectAllChildren(document.body)"));
    EXPECT_FALSE(engine->QueryCommandState("bold"));
    ASSERT_TRUE(window.frame->Commands().Run(ID_REDO));
    ASSERT_TRUE(engine->RunScript("getSelection().selectAllChildren(document.body)"));
    EXPECT_TRUE(engine->QueryCommandState("bold"));

    // A locked note offers no undo.
    ShownTitleBar()->EditCheck()->Click();
    EXPECT_FALSE(window.frame->Commands().IsEnabled(ID_UNDO));
}

// The sidebar ignored the keyboard: the wheel was the only way through a long list.
TEST(Keyboard, SidebarKeysMoveThroughTheTitles)
{
    CWindowFixture window;
    constexpr int kNotes = 60;
    for (int i = 0; i < kNotes; ++i)
        window.AddStoreNote("Note " + std::to_string(i));
    window.Open();
    CODrawLBox* sidebar = Ctx().sidebar;
    wxUIActionSimulator mouse;
    mouse.MouseMove(sidebar->ClientToScreen(wxPoint(40, 12)));
    PumpFor(100);
    mouse.MouseClick(); // the first title
    ASSERT_TRUE(PumpUntil([sidebar] { return HasFocus(sidebar); }, 3000));
    ASSERT_TRUE(PumpUntil([] { return ShownNoteLoaded() && ShownTitle() == "Note 0"; }));

    struct Step {
        int key;
        const char* name;
        std::function<bool(int)> at; // the selection it must reach
    } steps[] = {
        {WXK_DOWN, "Down", [](int i) { return i == 1; }},
        {WXK_DOWN, "Down", [](int i) { return i == 2; }},
        {WXK_UP, "Up", [](int i) { return i == 1; }},
        {WXK_PAGEDOWN, "Page Down", [](int i) { return i > 3 && i < kNotes - 1; }},
        {WXK_END, "End", [](int i) { return i == kNotes - 1; }},
        {WXK_PAGEUP, "Page Up", [](int i) { return i > 0 && i < kNotes - 3; }},
        {WXK_HOME, "Home", [](int i) { return i == 0; }},
    };
    wxUIActionSimulator keys;
    int last = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        keys.Char(step.key);
        ASSERT_TRUE(PumpUntil([&] { return sidebar->GetSelection() != last; }, 5000));
        last = sidebar->GetSelection();
        EXPECT_TRUE(step.at(last)) << last;
        const std::string title = sidebar->NoteAt(last)->m_title;
        EXPECT_TRUE(PumpUntil([&] { return ShownNoteLoaded() && ShownTitle() == title; })) << title;
        EXPECT_TRUE(HasFocus(sidebar)) << "the keys stay with the list";
    }
    // Enter goes into the note on screen.
    keys.Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([] { return ShownEngine()->HasFocus(); }, 3000));
}

// Keys pressed faster than a note is put away crashed the window: hiding the
// note on screen asks the engine whether it changed, the wait runs the event
// loop, and the next key moved the list while the first note was half hidden.
// The list now makes such a move once the pane is put away.
TEST(Keyboard, KeysFasterThanTheNotesKeepTheListWhole)
{
    CWindowFixture window;
    constexpr int kNotes = 200;
    for (int i = 0; i < kNotes; ++i)
        window.AddStoreNote("Note " + std::to_string(i), "<p>Text of note " + std::to_string(i) + "</p>");
    window.Open();
    CODrawLBox* sidebar = Ctx().sidebar;
    wxUIActionSimulator mouse;
    mouse.MouseMove(sidebar->ClientToScreen(wxPoint(40, 12)));
    PumpFor(100);
    mouse.MouseClick();
    ASSERT_TRUE(PumpUntil([sidebar] { return HasFocus(sidebar); }, 3000));
    ASSERT_TRUE(PumpUntil([] { return ShownNoteLoaded() && ShownTitle() == "Note 0"; }));

    struct Burst {
        const char* name;
        std::vector<std::string> keys;
        int gapMs;
    };
    std::vector<Burst> bursts;
    {
        Burst upDown{"Down and Up, 30 ms apart", {}, 30};
        for (int i = 0; i < 16; ++i)
            upDown.keys.push_back(i % 4 < 2 ? "Down" : "Up");
        bursts.push_back(upDown);
        bursts.push_back({"Down held (key repeat, 25 a second)", std::vector<std::string>(40, "Down"), 40});
        Burst paging{"End, then Page Up ten times", {"End"}, 5};
        for (int i = 0; i < 10; ++i)
            paging.keys.push_back("Prior");
        bursts.push_back(paging);
        bursts.push_back({"Home, End, Down and Up at once", {"Home", "End", "Home", "Down", "Down", "Up", "End"}, 1});
    }
    for (const Burst& burst : bursts) {
        SCOPED_TRACE(burst.name);
        std::vector<std::string> args{"key", "--delay", std::to_string(burst.gapMs)};
        args.insert(args.end(), burst.keys.begin(), burst.keys.end());
        // From another process, as a keyboard does: the keys come whatever the window is doing.
        ASSERT_TRUE(RunXdotool(args));
        // The list settles on the sidebar's choice with that note loaded and alone on screen.
        ASSERT_TRUE(PumpUntil([sidebar] {
            const int at = sidebar->GetSelection();
            return at >= 0 && ShownNoteLoaded() && ShownTitle() == sidebar->NoteAt(at)->m_title;
        })) << "selection " << sidebar->GetSelection() << ", shown \"" << ShownTitle() << "\", " << DescribeShownLoad();
        EXPECT_EQ(Ctx().noteList->VisibleEntries().size(), 1u);
        for (const auto& entry : Ctx().noteList->Entries())
            EXPECT_EQ(entry->frame != nullptr, entry->shown) << entry->title;
        EXPECT_TRUE(HasFocus(sidebar)) << "the keys stay with the list";
    }
}

} // namespace
