// The toolbar and the Edit and Format commands on the real window and
// engine, each checked in the note's saved file: formatting from the
// toolbar with its toggles following the caret, lists with Tab, plain-text
// paste, the search box and the sort order.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/app/MainFrame.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "platform/TextCodec.h"
#include "platform/wx/FlatButton.h"
#include "platform/wx/HtmlEngine.h"
#include "store/NoteDatabase.h"
#include "tests/gui/GuiTestUtil.h"
#include "ui/views/ToolbarSearch.h"

namespace {

CToolbarSearch& Toolbar()
{
    // Only valid once the window is open and the context holds its toolbar.
    return *Ctx().toolbar;
}

// Puts the caret into the note on screen, as a click does, and selects what
// `selectJs` selects (a script over `s`, the selection, and `b`, the body).
void EditNote(const std::string& selectJs)
{
    CHtmlEngine* engine = ShownEngine();
    ASSERT_NE(engine, nullptr);
    // Focusing the view alone takes effect later. Setting the current pane and the focused
    // document window directly makes the toolbar and commands target this note at once.
    ShownPane()->m_view->Focus();
    Ctx().noteList->m_currentPane = ShownPane();
    Ctx().focusedDocWindow = ShownPane()->m_view.get();
    ASSERT_TRUE(PumpUntil([engine] { return engine->HasFocus(); }, 3000));
    // The script is wrapped in a function that returns 1, so RunScript gets a value back and its
    // result reflects whether the script threw.
    ASSERT_TRUE(engine->RunScript("(function(){var s=getSelection(), b=document.body;" + selectJs + "; return 1;})()"));
}

// Selects the `n`th word of the body's first text node.
std::string SelectWordJs(int start, int end)
{
    // Selects the characters from offset start up to end in the first text node of the first
    // paragraph. For example, (0, 5) in "plain words here" selects "plain".
    return "var t=b.querySelector('p').firstChild; var r=document.createRange(); r.setStart(t," + std::to_string(start) +
           "); r.setEnd(t," + std::to_string(end) + "); s.removeAllRanges(); s.addRange(r)";
}

// The note's page as saved to its file, after a save of what is on screen.
std::string SavedPage(CWindowFixture& window, long long id)
{
    // Save(true) writes what is on screen before the file is read and decoded from UTF-16.
    ShownPane()->Save(true);
    return DecodeUtf16File(window.NoteFileBytes(id, ".htm"));
}

void Choose(wxChoice* box, int index)
{
    // SetSelection raises no event, so the wxEVT_CHOICE a user's pick would send is built and
    // processed by hand.
    box->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, box->GetId());
    event.SetEventObject(box);
    event.SetInt(index);
    box->ProcessWindowEvent(event);
}

TEST(Formatting, BoldFromTheToolbarAndItsToggleFollowTheCaret)
{
    CWindowFixture window;
    const long long id = window.AddStoreNote("Plain", "<p>plain words here</p>");
    window.Open();
    EditNote(SelectWordJs(0, 5));
    CFlatButton* bold = Toolbar().Button(CToolbarSearch::IdBold);
    // The toolbar turns on only after the focus settles, hence the wait.
    ASSERT_TRUE(PumpUntil([bold] { return bold->IsEnabled(); }, 3000)) << "the toolbar is on for an unlocked note";
    EXPECT_FALSE(bold->IsChecked());
    bold->Click();
    // The second call to SavedPage only supplies the failure message.
    EXPECT_NE(SavedPage(window, id).find("<b>plain</b>"), std::string::npos) << SavedPage(window, id);

    // The caret inside the bold word checks the button; in the next word it does not.
    CHtmlEngine* engine = ShownEngine();
    // Collapses the caret at offset 2 inside the bold word. The toggle follows selection changes,
    // so the check waits for it.
    ASSERT_TRUE(engine->RunScript("(function(){var t=document.querySelector('b').firstChild, r=document.createRange();"
                                  "r.setStart(t,2); r.collapse(true); getSelection().removeAllRanges();"
                                  "getSelection().addRange(r); return 1;})()"));
    EXPECT_TRUE(PumpUntil([bold] { return bold->IsChecked(); }, 3000));
    // The text node after the bold word is " words here"; offset 3 puts the caret inside "words".
    ASSERT_TRUE(engine->RunScript("(function(){var t=document.querySelector('b').nextSibling, r=document.createRange();"
                                  "r.setStart(t,3); r.collapse(true); getSelection().removeAllRanges();"
                                  "getSelection().addRange(r); return 1;})()"));
    EXPECT_TRUE(PumpUntil([bold] { return !bold->IsChecked(); }, 3000));

    // A locked note turns the formatting controls off.
    Ctx().database.SetNoteEditable(*ShownPane()->Record(), false);
    EXPECT_TRUE(PumpUntil([bold] { return !bold->IsEnabled(); }, 3000));
    EXPECT_TRUE(Toolbar().Button(CToolbarSearch::IdNewNote)->IsEnabled()) << "New Note is never turned off";
}

TEST(Formatting, FontSizeAndColourFromTheToolbar)
{
    CWindowFixture window;
    const long long id = window.AddStoreNote("Sizes", "<p>small big</p>");
    window.Open();
    // Offsets 6 to 9 of "small big" select "big".
    EditNote(SelectWordJs(6, 9));
    ASSERT_TRUE(PumpUntil([] { return Toolbar().FontSizeBox()->IsEnabled(); }, 3000));
    wxChoice* size = Toolbar().FontSizeBox();
    // Choosing "24" in the box is saved as font size 6 in the markup.
    Choose(size, size->FindString("24"));
    std::string page = SavedPage(window, id);
    EXPECT_NE(page.find("<font size=\"6\">big</font>"), std::string::npos) << page;

    // The blank size changes nothing.
    EditNote(SelectWordJs(0, 5));
    // Index 0 is the blank entry, which leaves "small" without a font tag.
    Choose(size, 0);
    EXPECT_EQ(SavedPage(window, id).find("<font size=\"6\">small"), std::string::npos);
}

TEST(Formatting, NumberedListWithTabAndShiftTab)
{
    CWindowFixture window;
    const long long id = window.AddStoreNote("List", "<p>first</p>");
    window.Open();
    // Offset 5 puts the caret at the end of "first".
    EditNote("var t=b.querySelector('p').firstChild; s.collapse(t, 5)");
    CFlatButton* numbered = Toolbar().Button(CToolbarSearch::IdNumberedList);
    ASSERT_TRUE(PumpUntil([numbered] { return numbered->IsEnabled(); }, 3000));
    numbered->Click();
    ASSERT_TRUE(PumpUntil([numbered] { return numbered->IsChecked(); }, 3000)) << "the toggle follows the list";
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    keys.Text("second");
    ASSERT_TRUE(PumpUntil([] { return ShownEngine()->BodyText().find("second") != std::string::npos; }, 5000));
    keys.Char(WXK_TAB);
    ASSERT_TRUE(PumpUntil([] {
        std::string html = ShownEngine()->OuterHtml();
        // Looking for a second "<ol>" after the first shows that a nested list now exists.
        return html.find("<ol>", html.find("<ol>") + 1) != std::string::npos;
    }, 5000)) << "Tab in a list nests the item: " << ShownEngine()->OuterHtml();
    std::string page = SavedPage(window, id);
    EXPECT_NE(page.find("<ol><li>first</li><ol><li>second"), std::string::npos) << page;

    // Shift+Tab should leave a single list, so the wait ends once no second "<ol>" remains.
    keys.Char(WXK_TAB, wxMOD_SHIFT);
    ASSERT_TRUE(PumpUntil([] {
        std::string html = ShownEngine()->OuterHtml();
        return html.find("<ol>", html.find("<ol>") + 1) == std::string::npos;
    }, 5000)) << "Shift+Tab takes it out again: " << ShownEngine()->OuterHtml();
    page = SavedPage(window, id);
    EXPECT_NE(page.find("<li>first</li><li>second</li>"), std::string::npos) << page;
}

TEST(Formatting, TabOutsideAListIndentsTheLineWithBlanks)
{
    CWindowFixture window;
    const long long id = window.AddStoreNote("Tabs", "<p>text</p>");
    window.Open();
    EditNote("var t=b.querySelector('p').firstChild; s.collapse(t, 0)");
    wxUIActionSimulator keys;
    keys.Char(WXK_TAB);
    // The Tab is sent as a key, and the wait ends when the engine's HTML first shows a
    // non-breaking blank.
    ASSERT_TRUE(PumpUntil([] { return ShownEngine()->OuterHtml().find("&nbsp;") != std::string::npos; }, 5000));
    EXPECT_TRUE(ShownEngine()->HasFocus()) << "the caret stays in the note";
    // Three fixed blanks and one that may wrap, however the engine spells them.
    std::string page = SavedPage(window, id);
    // Each six-character "&nbsp;" becomes a plain blank, so the check holds however the engine
    // mixes blanks: four before "text".
    for (size_t at; (at = page.find("&nbsp;")) != std::string::npos;)
        page.replace(at, 6, " ");
    EXPECT_NE(page.find("<p>    text</p>"), std::string::npos) << page;
}

TEST(Formatting, PasteAsPlainTextDropsTheMarkup)
{
    CWindowFixture window;
    const long long id = window.AddStoreNote("Paste", "<p>here:</p>");
    window.Open();
    {
        // The locker keeps the clipboard open for this block. The composite carries HTML as the
        // preferred format plus a plain-text form, and SetData hands it to the clipboard.
        wxClipboardLocker lock;
        ASSERT_TRUE(!!lock);
        auto* both = new wxDataObjectComposite;
        both->Add(new wxHTMLDataObject("<b style='color:red'>strong</b> words"), true);
        both->Add(new wxTextDataObject("strong words"));
        ASSERT_TRUE(wxTheClipboard->SetData(both));
    }
    EditNote("var t=b.querySelector('p').firstChild; s.collapse(t, 5)");
    // Paste as plain text is enabled only once the note has focus, hence the wait.
    ASSERT_TRUE(PumpUntil([&window] { return window.frame->Commands().IsEnabled(ID_PASTE_PLAIN); }, 3000));
    ASSERT_TRUE(window.frame->Commands().Run(ID_PASTE_PLAIN));
    ASSERT_TRUE(PumpUntil([] { return ShownEngine()->BodyText().find("strong words") != std::string::npos; }, 5000));
    const std::string page = SavedPage(window, id);
    // Offset 5 is the end of "here:", so the pasted text joins it directly.
    EXPECT_NE(page.find("here:strong words"), std::string::npos) << page;
    // None of the HTML form survives: no bold tag with or without attributes, and no colour.
    EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<b "), std::string::npos) << page;
    EXPECT_EQ(page.find("red"), std::string::npos) << page;

    // Undo takes the paste back as one step.
    ASSERT_TRUE(window.frame->Commands().Run(ID_UNDO));
    EXPECT_TRUE(PumpUntil([] { return ShownEngine()->BodyText().find("strong") == std::string::npos; }, 5000));
}

TEST(Formatting, SearchBoxListsItsHitsUnderSearch)
{
    CWindowFixture window;
    CNoteDatabase& db = window.PreparedStore();
    struct {
        const char* title;
        const char* text;
    } notes[] = {
        {"Shopping", "Apples, pears and crème fraîche"},
        {"Garden", "prune the apple trees"},
        {"Work", "quarterly report"},
        {"Éclairs recipe", "flour, butter"},
    };
    for (const auto& n : notes) {
        const long long id = window.AddStoreNote(n.title, std::string("<p>") + n.text + "</p>");
        // Besides its page, each note gets a text companion written in UTF-16 to the path the
        // database gives.
        WriteBytes(db.TextPath(*db.FindNoteById(id)), EncodeUtf16File(n.text));
    }
    window.Open();
    CSearchBox* box = Toolbar().SearchBox();
    EXPECT_EQ(box->GetHint(), "Search Here");

    auto search = [box](const char* text) {
        // ChangeValue sets the text without a text event; the Enter event sent next starts the
        // search.
        box->ChangeValue(wxString::FromUTF8(text));
        wxCommandEvent enter(wxEVT_TEXT_ENTER, box->GetId());
        enter.SetEventObject(box);
        box->ProcessWindowEvent(enter);
    };
    // The blanks around the term are dropped and case is ignored, so "Apples" and "apple" match
    // while "Work" and "Éclairs recipe" do not.
    search("  APPLE ");
    ASSERT_TRUE(PumpUntil([] { return Ctx().noteTab->SelectedIndex() == CNoteTab::kSearch; }, 5000));
    EXPECT_EQ(SidebarTitles(), "Shopping|Garden");

    // Searching while "Search" is shown narrows the last result; case and accents across case match.
    search("CRÈME");
    // Only Shopping, out of the two earlier hits, contains "crème".
    ASSERT_TRUE(PumpUntil([] { return SidebarTitles() == "Shopping"; }, 5000)) << SidebarTitles();

    // Blanks only search nothing: the list stays.
    search("   ");
    // There is nothing to wait for when nothing should happen, so the loop is pumped for a fixed
    // 200 ms.
    PumpFor(200);
    EXPECT_EQ(SidebarTitles(), "Shopping");

    Ctx().noteTab->ClickTab(CNoteTab::kAllNotes);
    // Back on All Notes the search covers every note. "éclairs" can only match the title, since
    // that note's text is "flour, butter".
    search("éclairs");
    ASSERT_TRUE(PumpUntil([] { return SidebarTitles() == "Éclairs recipe"; }, 5000)) << SidebarTitles();
}

TEST(Formatting, SortOrderFromTheDropDownIsWrittenAtOnce)
{
    CWindowFixture window;
    CNoteDatabase& db = window.PreparedStore();
    // Priorities 4, 1 and 3 are written before the window opens, so the order of the stored notes
    // is known from the start.
    for (const auto& [title, priority] : {std::pair{"Low", 4}, std::pair{"Critical", 1}, std::pair{"Medium", 3}})
        db.SetNotePriority(*db.FindNoteById(window.AddStoreNote(title)), static_cast<uint8_t>(priority));
    ASSERT_TRUE(db.WriteDatabase());
    window.Open();
    // Selection 0 keeps the order the notes were added in, whatever their priority.
    ASSERT_EQ(SidebarTitles(), "Low|Critical|Medium");
    EXPECT_EQ(Toolbar().SortOrderBox()->GetSelection(), 0);
    // Entry 1 is the priority order, which sorts priority 1 first, then 3, then 4.
    Choose(Toolbar().SortOrderBox(), 1);
    ASSERT_TRUE(PumpUntil([] { return SidebarTitles() == "Critical|Medium|Low"; }, 5000)) << SidebarTitles();
    // The settings file is UTF-16 and already holds the new default right after the choice.
    const std::string settings = DecodeUtf16File(ReadBytes(window.Store() + "/Quillnote.ini"));
    EXPECT_NE(settings.find("default_tab_sort=1"), std::string::npos) << settings;
    // The drop-down shows the order of the tab on screen.
    Ctx().noteTab->ClickTab(CNoteTab::kSearch);
    // The Search tab keeps its own order, and the drop-down switches with the tab.
    EXPECT_EQ(Toolbar().SortOrderBox()->GetSelection(), 0);
    Ctx().noteTab->ClickTab(CNoteTab::kAllNotes);
    EXPECT_EQ(Toolbar().SortOrderBox()->GetSelection(), 1);
}

} // namespace

namespace {

// A right click in a table gives it a row like its last one (its first
// cell's background) before the note's own menu shows; Escape closes it.
TEST(Formatting, RightClickInATableGrowsItAndShowsTheNotesMenu)
{
    CWindowFixture window;
    // The last row's first cell is #00ff00, which differs from the other rows, so the saved new
    // row shows which row was copied.
    const long long id = window.AddStoreNote(
        "Table", "<table border=\"1\"><tr><td bgcolor=\"#c0c0c0\">a</td><td>b</td></tr>"
                 "<tr><td bgcolor=\"#ffffff\">c</td><td>d</td></tr>"
                 "<tr><td bgcolor=\"#00ff00\">e</td><td>f</td></tr></table><p>after</p>");
    window.Open();
    CHtmlEngine* engine = ShownEngine();
    // The caret goes into the first cell so the right click happens in a note that is being
    // edited.
    EditNote("s.collapse(b.querySelector('td'), 0)");
    std::string where;
    // Gets the centre of the fourth cell ("d") in the view's client coordinates as "x,y".
    ASSERT_TRUE(engine->RunScript("(function(){var r=document.querySelectorAll('td')[3].getBoundingClientRect();"
                                  "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()",
                                  &where));
    // stoi stops at the comma for x; y is read after it.
    const int x = std::stoi(where), y = std::stoi(where.substr(where.find(',') + 1));

    int menusShown = 0;
    wxWindow* view = engine->Window();
    // Counts menu openings on the view; Skip lets the menu's own handling go on.
    view->Bind(wxEVT_MENU_OPEN, [&menusShown](wxMenuEvent& event) {
        ++menusShown;
        event.Skip();
    });
    // Closes the menu once it is up (it runs a loop of its own).
    wxTimer closer;
    // The popup menu runs its own loop and would hold the test, so every 300 ms the timer sends
    // Escape once a menu has opened.
    closer.Bind(wxEVT_TIMER, [&menusShown](wxTimerEvent&) {
        if (menusShown > 0)
            wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    closer.Start(300);
    wxUIActionSimulator mouse;
    // The pointer moves first and the loop pumps so that the click lands on the cell.
    mouse.MouseMove(view->ClientToScreen(wxPoint(x, y)));
    PumpFor(100);
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    // The wait ends when a "<tr>" follows the green cell, meaning a row was added after the last
    // one.
    ASSERT_TRUE(PumpUntil([engine] {
        std::string html = engine->OuterHtml();
        return html.find("<tr>", html.find("#00ff00")) != std::string::npos;
    }, 5000)) << engine->OuterHtml();
    EXPECT_TRUE(PumpUntil([&menusShown] { return menusShown > 0; }, 5000)) << "the note's menu is shown";
    // Gives the timer time to close the menu before it is stopped.
    PumpFor(500);
    closer.Stop();
    const std::string page = SavedPage(window, id);
    // Both cells of the new row take the first cell's green background and hold a non-breaking
    // blank.
    EXPECT_NE(page.find("<td bgcolor=\"#00ff00\">e</td><td>f</td></tr><tr><td bgcolor=\"#00ff00\">&nbsp;</td>"
                        "<td bgcolor=\"#00ff00\">&nbsp;</td></tr>"),
              std::string::npos)
        << page;
}

} // namespace
