// The commands of the menus, keys and pop-ups in the real window: on which
// note they act, when they are on, the note's own menu, the keys that move
// between the parts of the window and the tray's Exit.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <functional>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/taskbar.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/app/MainFrame.h"
#include "ui/app/TrayIcon.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "platform/wx/FlatButton.h"
#include "platform/wx/HtmlEngine.h"
#include "store/NoteDatabase.h"
#include "tests/gui/GuiTestUtil.h"
#include "ui/views/NoteTitle.h"
#include "ui/views/ODrawLBox.h"
#include "ui/views/PrintNote.h"
#include "ui/views/ToolbarSearch.h"

namespace {

bool HasFocus(wxWindow* window)
{
    wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == window || window->IsDescendant(focus));
}

// Clicks the sidebar's line `index` with the mouse, as a user picks a note.
void ClickSidebarLine(int index)
{
    CODrawLBox* sidebar = Ctx().sidebar;
    const wxRect line = sidebar->GetItemRect(static_cast<size_t>(index));
    wxUIActionSimulator mouse;
    mouse.MouseMove(sidebar->ClientToScreen(wxPoint(line.x + 30, line.y + line.height / 2)));
    PumpFor(100);
    mouse.MouseClick();
}

// The labels of the disabled items of `menu` and its submenus, after the
// window has enabled them as it does for a menu that opens.
void CollectDisabled(wxMenu* menu, const std::function<bool(int)>& wanted, std::string& out)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        if (item->IsSubMenu()) {
            CollectDisabled(item->GetSubMenu(), wanted, out);
            continue;
        }
        if (wanted(item->GetId()) && !item->IsEnabled())
            out += (out.empty() ? "" : "|") + std::string(item->GetItemLabelText().utf8_str());
    }
}

std::string DisabledNoteCommands()
{
    wxMenuBar* bar = Ctx().mainFrame->GetMenuBar();
    bar->UpdateMenus();
    std::string disabled;
    auto any = [](int) { return true; };
    CollectDisabled(bar->GetMenu(bar->FindMenu("File")), [](int id) { return id == ID_PRINT || id == ID_PRINT_PREVIEW; },
                    disabled);
    for (const char* title : {"Edit", "Format", "Insert"})
        CollectDisabled(bar->GetMenu(bar->FindMenu(title)), any, disabled);
    return disabled;
}

// Picking a note in the sidebar left the keyboard focus there, and with it
// every command on the note off (Print, Print Preview, the Edit, Format and
// Insert menus, the toolbar) until the note was clicked into; Ctrl+P did nothing.
TEST(Commands, ANotePickedInTheSidebarTakesItsCommandsWhereverTheFocusIs)
{
    CTempDir out;
    CWindowFixture window;
    window.AddStoreNote("First");
    window.AddStoreNote("Picked", "<p>printed words</p>");
    window.Open();
    PutTextOnClipboard("on the clipboard");
    ClickSidebarLine(1);
    ASSERT_TRUE(PumpUntil([] { return ShownNoteLoaded() && ShownTitle() == "Picked"; }));
    ASSERT_TRUE(PumpUntil([] { return HasFocus(Ctx().sidebar); }, 3000)) << "the focus stays in the sidebar";
    PumpFor(300);

    EXPECT_EQ(DisabledNoteCommands(), "");
    CFlatButton* bold = Ctx().toolbar->Button(CToolbarSearch::IdBold);
    EXPECT_TRUE(PumpUntil([bold] { return bold->IsEnabled(); }, 3000)) << "the toolbar's formatting is on";
    EXPECT_TRUE(HasFocus(Ctx().sidebar));

    // Bold from the menu makes the note's words bold, and the note takes the focus.
    ASSERT_TRUE(ShownEngine()->RunScript("getSelection().selectAllChildren(document.body)"));
    ASSERT_TRUE(Ctx().commands->Run(ID_FORMAT_BOLD));
    EXPECT_TRUE(PumpUntil([] { return ShownEngine()->OuterHtml().find("<b>printed words</b>") != std::string::npos; },
                          3000))
        << ShownEngine()->OuterHtml();
    EXPECT_TRUE(PumpUntil([] { return ShownEngine()->HasFocus(); }, 3000));

    // Ctrl+P from the sidebar prints the note picked there.
    ClickSidebarLine(1);
    ASSERT_TRUE(PumpUntil([] { return HasFocus(Ctx().sidebar); }, 3000));
    const std::string pdf = out / "picked.pdf";
    Ctx().printing->SetPrintToFile(pdf);
    wxUIActionSimulator().Char('P', wxMOD_CONTROL);
    const bool ended = PumpUntil([] { return Ctx().printing->LastResult() != PrintResult::Pending &&
                                             Ctx().printing->LastResult() != PrintResult::None; }, 20000);
    Ctx().printing->SetPrintToFile({});
    ASSERT_TRUE(ended) << "Ctrl+P printed nothing";
    ASSERT_EQ(Ctx().printing->LastResult(), PrintResult::Done);
    const CommandResult text = RunCommand("pdftotext " + ShellQuote(pdf) + " -");
    EXPECT_NE(text.out.find("Picked"), std::string::npos) << text.out;
}

// The note's own menu (Cut, Copy, Paste, Paste as Plain Text, Copy All) had
// every item off, always: the main window turned off the numbers it did not know.
TEST(Commands, TheNotesOwnMenuOffersWhatTheNoteAllows)
{
    CWindowFixture window;
    window.AddStoreNote("Menu", "<p>all of this</p>");
    window.Open();
    struct Case {
        const char* name;
        bool lock;
        const char* enabled;
    } cases[] = {
        {"unlocked", false, "Cut|Copy|Paste|Paste as Plain Text|Copy All"},
        {"locked", true, "Copy|Copy All"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lock)
            ShownTitleBar()->EditCheck()->Click();
        PutTextOnClipboard("on the clipboard");
        // The menu runs a loop of its own: a timer reads it and chooses Copy All.
        std::string enabled;
        bool chose = false, looked = false;
        int tries = 0;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            GtkWidget* menu = ShownPopupMenu();
            if (!menu && ++tries < 50) {
                timer.StartOnce(100);
                return;
            }
            looked = true;
            if (!menu)
                return;
            enabled = EnabledMenuItems(menu);
            chose = ChooseMenuItem(menu, "Copy All");
        });
        timer.StartOnce(300);
        wxWindow* view = ShownEngine()->Window();
        wxUIActionSimulator mouse;
        mouse.MouseMove(view->ClientToScreen(wxPoint(60, 14)));
        PumpFor(100);
        mouse.MouseClick(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(PumpUntil([&] { return looked && ShownPopupMenu() == nullptr; }, 10000));
        EXPECT_EQ(enabled, c.enabled);
        ASSERT_TRUE(chose);
        EXPECT_TRUE(PumpUntil([] { return ClipboardText().find("all of this") != std::string::npos; }, 5000))
            << ClipboardText();
        std::string selected;
        ASSERT_TRUE(ShownEngine()->RunScript("getSelection().toString()", &selected));
        EXPECT_EQ(selected, "") << "Copy All leaves nothing selected";
    }
}

// The keyboard page of the help promises F6 and Shift+F6 for the next and
// the previous part of the window; they were bound to nothing.
TEST(Commands, F6AndShiftF6MoveBetweenThePartsOfTheWindow)
{
    CWindowFixture window;
    window.AddStoreNote("Other");
    window.AddStoreNote("Parts", "<p>text</p>");
    window.Open();
    ClickSidebarLine(1);
    ASSERT_TRUE(PumpUntil([] { return ShownNoteLoaded() && ShownTitle() == "Parts"; }));
    ASSERT_TRUE(PumpUntil([] { return HasFocus(Ctx().sidebar); }, 3000));

    auto inSidebar = [] { return HasFocus(Ctx().sidebar); };
    auto inTabs = [] { return wxWindow::FindFocus() == Ctx().noteTab; };
    auto inTitle = [] { return HasFocus(ShownTitleBar()->TitleEdit()); };
    auto inNote = [] { return ShownEngine()->HasFocus(); };
    struct Step {
        int modifiers;
        const char* part;
        std::function<bool()> reached;
    } steps[] = {
        {wxMOD_NONE, "the tabs", inTabs},         {wxMOD_NONE, "the title", inTitle},
        {wxMOD_NONE, "the note", inNote},         {wxMOD_NONE, "the sidebar", inSidebar},
        {wxMOD_SHIFT, "the note", inNote},        {wxMOD_SHIFT, "the title", inTitle},
        {wxMOD_SHIFT, "the tabs", inTabs},        {wxMOD_SHIFT, "the sidebar", inSidebar},
    };
    wxUIActionSimulator keys;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.part);
        keys.Char(WXK_F6, step.modifiers);
        ASSERT_TRUE(PumpUntil(step.reached, 3000));
    }
    // In the tabs, the arrow keys choose a tab.
    keys.Char(WXK_F6);
    ASSERT_TRUE(PumpUntil(inTabs, 3000));
    keys.Char(WXK_RIGHT);
    EXPECT_TRUE(PumpUntil([] { return Ctx().noteTab->SelectedIndex() == CNoteTab::kSearch; }, 3000));
    keys.Char(WXK_LEFT);
    EXPECT_TRUE(PumpUntil([] { return Ctx().noteTab->SelectedIndex() == CNoteTab::kAllNotes; }, 3000));
}

// Exit chosen in the tray's menu while a dialog was open did nothing, not
// even once the dialog had closed: the toolkit drops a menu's choice while a
// dialog is modal, unless the menu belongs to a dialog.
TEST(Commands, TrayExitWithADialogOpenClosesTheDialogAndEndsAfterSaving)
{
    CWindowFixture window;
    window.AddStoreNote("Tray");
    SavePlacement(window, 60, 40);
    window.Open();
    window.frame->SetSize(930, 640);
    PumpFor(300);
    const wxRect placed = window.frame->GetRect();

    // Inside the dialog's loop the tray's menu opens as a right click opens
    // it; inside the menu's loop Exit is chosen as a click chooses it.
    bool chose = false;
    int tries = 0;
    wxTimer choose;
    choose.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GtkWidget* menu = ShownPopupMenu();
        if (!menu && ++tries < 50) {
            choose.StartOnce(100);
            return;
        }
        if (menu)
            chose = ChooseMenuItem(menu, "Exit");
    });
    wxTimer open;
    CTrayIcon* tray = window.frame->Tray();
    open.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        choose.StartOnce(300);
        wxTaskBarIconEvent click(wxEVT_TASKBAR_CLICK, tray);
        tray->SafelyProcessEvent(click);
    });
    open.StartOnce(800);
    // Should nothing close the dialog, the test ends it.
    wxTimer rescue;
    rescue.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = wxDynamicCast(w, wxDialog); dialog && dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
    });
    rescue.StartOnce(30000);
    ASSERT_TRUE(window.frame->Commands().Run(ID_TABS)); // a dialog, until something closes it
    EXPECT_TRUE(chose);
    EXPECT_TRUE(PumpUntil([&window] { return window.Gone(); }, 10000)) << "the program is still running";
    window.frame = nullptr;
    const CSettings& saved = window.PreparedStore().Settings();
    EXPECT_EQ(wxRect(saved.PosX(), saved.PosY(), saved.Width(), saved.Height()), placed);
}

} // namespace
