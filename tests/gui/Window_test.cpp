// The real main window: tabs with their orders and remembered notes, the
// placement and state that come back after a restart, link clicks, and
// stores with damaged or hostile note files.
#include <gtest/gtest.h>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <filesystem>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/app/MainFrame.h"
#include "ui/app/TrayIcon.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "ui/views/QuillnoteView.h"
#include "platform/wx/FlatButton.h"
#include "platform/wx/HtmlEngine.h"
#include "platform/TextCodec.h"
#include "store/NoteDatabase.h"
#include "ui/dialogs/DialogOptions.h"
#include "ui/dialogs/FolderChooser.h"
#include "tests/gui/DialogDriving.h"
#include "tests/gui/GuiTestUtil.h"
#include "ui/views/ToolbarSearch.h"
#include "ui/views/NoteTitle.h"
#include "ui/views/ODrawLBox.h"

namespace {

namespace fs = std::filesystem;

bool Shows(const std::string& title)
{
    return ShownNoteLoaded() && ShownTitle() == title;
}

// Notes "Alpha" .. "Delta"; a tab "Work" that lists Beta and Delta.
void AddTabbedNotes(CWindowFixture& window)
{
    for (const char* title : {"Alpha", "Beta", "Gamma", "Delta"})
        window.AddStoreNote(title);
    CNoteDatabase& db = window.PreparedStore();
    const int32_t tag = db.Tags().Add("Work").m_id;
    db.Tabs().Add("Work", {tag, 0, 0, 0, 0});
    for (const CNoteRecord& note : db.Notes())
        if (note.m_title == "Beta" || note.m_title == "Delta") {
            TagSlots tags = note.m_tagIds;
            tags[0] = tag;
            db.SetNoteTags(note, tags);
        }
    EXPECT_TRUE(db.WriteTags());
    EXPECT_TRUE(db.WriteTabs());
    EXPECT_TRUE(db.WriteDatabase());
}

TEST(Window, MinimumSizeAndStatusCounters)
{
    CWindowFixture window;
    window.AddStoreNote("Only");
    window.Open();
    EXPECT_EQ(window.frame->GetTitle(), "Quillnote");
    window.frame->SetSize(100, 100);
    EXPECT_GE(window.frame->GetSize().x, 820);
    EXPECT_GE(window.frame->GetSize().y, 200);
    EXPECT_EQ(window.frame->GetStatusBar()->GetStatusText(1), "total: 0001");
    EXPECT_EQ(window.frame->GetStatusBar()->GetStatusText(2), "tab: 0001");
    EXPECT_EQ(window.frame->GetStatusBar()->GetStatusText(3), "deleted: 0000");
}

TEST(Window, EachTabKeepsItsOrderAndItsNote)
{
    CWindowFixture window;
    AddTabbedNotes(window);
    window.Open();
    EXPECT_EQ(Ctx().noteTab->ItemCount(), 3);
    EXPECT_EQ(SidebarTitles(), "Alpha|Beta|Gamma|Delta");

    Ctx().noteTab->ClickTab(2); // Work
    ASSERT_TRUE(PumpUntil([] { return Shows("Beta"); })) << DescribeShownLoad();
    EXPECT_EQ(SidebarTitles(), "Beta|Delta");
    EXPECT_EQ(Ctx().mainFrame->GetStatusBar()->GetStatusText(2), "tab: 0002");
    Ctx().noteTab->ChangeSortOrder(SortCreatedLatest);
    EXPECT_EQ(SidebarTitles(), "Delta|Beta");
    Ctx().sidebar->SelectIndex(1);
    ASSERT_TRUE(PumpUntil([] { return Shows("Beta"); })) << DescribeShownLoad();

    Ctx().noteTab->ClickTab(0); // All Notes: its own order
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded)) << DescribeShownLoad();
    EXPECT_EQ(SidebarTitles(), "Alpha|Beta|Gamma|Delta");
    Ctx().sidebar->SelectIndex(2);
    ASSERT_TRUE(PumpUntil([] { return Shows("Gamma"); })) << DescribeShownLoad();

    Ctx().noteTab->ClickTab(2); // back to Work: its order and note came back
    ASSERT_TRUE(PumpUntil([] { return Shows("Beta"); })) << DescribeShownLoad();
    EXPECT_EQ(SidebarTitles(), "Delta|Beta");

    Ctx().noteTab->ClickTab(1); // Search lists only search hits
    EXPECT_EQ(Ctx().sidebar->NoteCount(), 0);
    EXPECT_EQ(Ctx().mainFrame->GetStatusBar()->GetStatusText(2), "tab: 0000");
    EXPECT_EQ(ShownPane(), nullptr);
}

TEST(Window, PlacementTabAndNoteComeBackAfterARestart)
{
    CWindowFixture window;
    AddTabbedNotes(window);
    window.Open();
    window.frame->SetSize(40, 50, 900, 500);
    PumpFor(200);
    Ctx().noteTab->ClickTab(2);
    ASSERT_TRUE(PumpUntil([] { return Shows("Beta"); }));
    Ctx().sidebar->SelectIndex(1);
    ASSERT_TRUE(PumpUntil([] { return Shows("Delta"); }));
    const wxRect before = window.frame->GetRect();
    window.Close();

    window.Open();
    EXPECT_EQ(window.frame->GetRect(), before);
    EXPECT_EQ(Ctx().noteTab->SelectedIndex(), 2);
    EXPECT_TRUE(PumpUntil([] { return Shows("Delta"); }));
}

TEST(Window, CloseButtonHidesToTheTrayWhenAsked)
{
    CWindowFixture window;
    window.AddStoreNote("Stays");
    window.Open();
    window.frame->Tray()->AssumeAvailable(true);
    Ctx().database.Settings().SetMinimizeOnClose(1);
    // The close button; the first time in this account, the user is told where the window went.
    wxTEST_DIALOG(window.frame->Close(), CExpectMessageHolding("Message", {"notification area"}).Optional());
    PumpFor(100);
    ASSERT_FALSE(window.Gone());
    EXPECT_FALSE(window.frame->IsShown());
    window.frame->RestoreFromTray(false);
    EXPECT_TRUE(window.frame->IsShown());
    Ctx().database.Settings().SetMinimizeOnClose(0);
    window.frame->Close();
    EXPECT_TRUE(PumpUntil([&window] { return window.Gone(); }));
    window.frame = nullptr;
}

TEST(Window, LinkClicksGoToTheDesktopAndTheNoteStays)
{
    CWindowFixture window;
    window.AddStoreNote("Links", "<p><a id=\"web\" href=\"https://example.com/page\">web</a>"
                                 "<a id=\"js\" href=\"javascript:alert(1)\">js</a></p>");
    window.Open();
    ClearOpenedUrls();
    CHtmlEngine* engine = ShownEngine();
    const std::string url = Ctx().database.NoteUrl(*ShownPane()->Record());
    // Unlocked (design mode): caught by the page's click listener.
    ASSERT_TRUE(engine->RunScript("document.getElementById('web').dispatchEvent(new MouseEvent('click', {bubbles: true}))"));
    ASSERT_TRUE(PumpUntil([] { return !OpenedUrls().empty(); }, 5000));
    EXPECT_EQ(OpenedUrls().front(), "https://example.com/page");
    // Locked: the user's click is a navigation, refused and handed on.
    ShownTitleBar()->EditCheck()->Click();
    ClearOpenedUrls();
    std::string where;
    ASSERT_TRUE(engine->RunScript("var r = document.getElementById('web').getBoundingClientRect();"
                                  "Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2)",
                                  &where));
    const int x = std::stoi(where), y = std::stoi(where.substr(where.find(',') + 1));
    wxUIActionSimulator mouse;
    mouse.MouseMove(engine->Window()->ClientToScreen(wxPoint(x, y)));
    PumpFor(100);
    mouse.MouseClick();
    ASSERT_TRUE(PumpUntil([] { return !OpenedUrls().empty(); }, 5000));
    EXPECT_EQ(OpenedUrls().front(), "https://example.com/page");
    std::string href;
    ASSERT_TRUE(engine->RunScript("location.href", &href));
    EXPECT_EQ(href, url);
    EXPECT_EQ(ShownTitle(), "Links");
}

TEST(Window, DamagedAndHostileNoteFilesShowWhatTheyCan)
{
    struct Case {
        const char* name;
        std::string bytes; // written over the note file; "" with `remove` deletes it
        bool remove;
        const char* bodyHas; // text the shown body must hold
    } cases[] = {
        {"missing", "", true, ""},
        {"empty", "", false, ""},
        {"utf8", "<html><body><p>plain UTF-8 \xc3\xa9t\xc3\xa9</p></body></html>", false, "plain UTF-8"},
        {"large", EncodeUtf16File("<html><body><p>big start</p>" + std::string(10 * 1024 * 1024 / 2, 'x') +
                                  "</body></html>"),
         false, "big start"},
        {"script",
         EncodeUtf16File("<html><head><script>window.qnPwned = 1; document.title = 'PWNED';</script></head>"
                         "<body onload=\"document.body.innerHTML = 'PWNED'\"><p>safe text</p>"
                         "<img src=\"nothing.png\" onerror=\"window.qnPwned = 2\"></body></html>"),
         false, "safe text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWindowFixture window;
        const long long id = window.AddStoreNote(c.name);
        const std::string path = window.Store() + "/html/" + std::to_string(id) + ".htm";
        if (c.remove)
            std::remove(path.c_str());
        else
            WriteBytes(path, c.bytes);
        window.Open();
        ASSERT_TRUE(PumpUntil(ShownNoteLoaded, 60000));
        CHtmlEngine* engine = ShownEngine();
        std::string body, pwned, title;
        ASSERT_TRUE(engine->RunScript("document.body ? document.body.innerText.substring(0, 200) : ''", &body));
        ASSERT_TRUE(engine->RunScript("String(window.qnPwned)", &pwned));
        ASSERT_TRUE(engine->RunScript("document.title", &title));
        EXPECT_NE(body.find(c.bodyHas), std::string::npos) << body;
        EXPECT_EQ(pwned, "undefined");
        EXPECT_NE(title, "PWNED");
        EXPECT_EQ(body.find("PWNED"), std::string::npos);
        EXPECT_EQ(ShownTitle(), c.name);
    }
}

// A note database that cannot be read: the user hears it, nothing is
// offered that could not be saved, and the file is left as it was.
TEST(Window, AnUnreadableDatabaseIsToldAndNothingIsWritten)
{
    CWindowFixture window;
    window.AddStoreNote("Kept");
    window.Close();
    // The database file stands, but cannot be read: a folder in its place.
    const std::string database = window.Store() + "/Quillnote.db";
    std::remove(database.c_str());
    ASSERT_EQ(::mkdir(database.c_str(), 0700), 0);
    WriteBytes(database + "/inside", "x");
    wxTEST_DIALOG(window.Open(), CExpectMessageHolding("Error", {"could not be read", "Quillnote.db"}));
    EXPECT_TRUE(Ctx().ReadOnly());
    EXPECT_FALSE(window.frame->Commands().IsEnabled(ID_NEW));
    EXPECT_FALSE(window.frame->Commands().Run(ID_NEW));
    window.Close();
    EXPECT_EQ(ReadBytes(database + "/inside"), "x");
}

// Deleting Quillnote.db by hand gave an empty window without a word, and the
// next start copied the empty database made in its place over
// Quillnote.db.sav, the last file with the notes' titles, tags and
// priorities. The window now says so and offers the copy first, the note
// files second, and writes nothing while neither is chosen.
TEST(Window, AMissingDatabaseIsToldAndItsCopyOffered)
{
    const struct {
        const char* what;
        bool copy;   // Quillnote.db.sav is there
        int answer;
        std::vector<std::string> titles; // the notes shown afterwards; none: the store stays read-only
    } cases[] = {
        {"the copy put back", true, wxID_YES, {"Alpha", "Beta"}},
        {"rebuilt from the note files", true, wxID_NO, {"Recovered Note: 1", "Recovered Note: 2"}},
        {"neither for now", true, wxID_CANCEL, {}},
        {"only the note files, rebuilt", false, wxID_YES, {"Recovered Note: 1", "Recovered Note: 2"}},
        {"only the note files, not now", false, wxID_NO, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CWindowFixture window;
        const long long alpha = window.AddStoreNote("Alpha");
        window.AddStoreNote("Beta");
        window.PreparedStore().SetNotePriority(*window.PreparedStore().FindNoteById(alpha), 1);
        ASSERT_TRUE(window.PreparedStore().WriteDatabase());
        window.Open();
        window.Close(); // the start took the copy
        const std::string database = window.Store() + "/Quillnote.db";
        const std::string copy = ReadBytes(database + ".sav");
        ASSERT_NE(DecodeUtf16File(copy).find("Alpha"), std::string::npos);
        std::remove(database.c_str());
        if (!c.copy)
            std::remove((database + ".sav").c_str());

        const std::vector<std::string> told =
            c.copy ? std::vector<std::string>{"missing", database, database + ".sav", "note files"}
                   : std::vector<std::string>{"missing", database, "Rebuild the database from the note files?"};
        // Twice when it is left for now: the next start asks again, and nothing was written in between.
        for (int start = 1; start <= (c.titles.empty() ? 2 : 1); ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            wxTEST_DIALOG(window.Open(), CExpectMessageHolding("Warning", told, c.answer));
            std::vector<std::string> titles;
            for (const CNoteRecord& note : Ctx().database.Notes())
                titles.push_back(note.m_title);
            std::sort(titles.begin(), titles.end());
            EXPECT_EQ(titles, c.titles);
            EXPECT_EQ(Ctx().ReadOnly(), c.titles.empty());
            EXPECT_EQ(window.frame->Commands().IsEnabled(ID_NEW), !c.titles.empty());
            if (!c.titles.empty()) {
                EXPECT_TRUE(PumpUntil([&] { return Ctx().sidebar->NoteCount() == 2; }));
                if (c.answer == wxID_YES && c.copy) {
                    EXPECT_EQ(Ctx().database.FindNoteById(alpha)->m_priority, 1);
                }
            }
            window.Close();
            EXPECT_EQ(::access(database.c_str(), F_OK) == 0, !c.titles.empty());
            if (c.copy) {
                EXPECT_NE(DecodeUtf16File(ReadBytes(database + ".sav")).find("Alpha"), std::string::npos)
                    << "the copy is never replaced by an empty database";
            } else {
                EXPECT_NE(::access((database + ".sav").c_str(), F_OK), 0);
            }
        }
    }
}

// Every write's result used to be dropped: a save that failed said nothing,
// and the text counted as saved.
TEST(Window, AFailedSaveIsToldOnceAndTheTextIsKept)
{
    CWindowFixture window;
    const long long id = window.AddStoreNote("Diary", "<p>Start</p>");
    window.Open();
    CHtmlEngine* engine = ShownEngine();
    ShownPane()->m_view->Focus();
    // The page's file cannot be replaced: a folder with a file stands in its place.
    const std::string page = window.Store() + "/html/" + std::to_string(id) + ".htm";
    std::remove(page.c_str());
    ASSERT_EQ(::mkdir(page.c_str(), 0700), 0);
    WriteBytes(page + "/blocker", "x");
    ASSERT_TRUE(engine->RunScript("getSelection().selectAllChildren(document.body); getSelection().collapseToEnd()"));
    ASSERT_TRUE(engine->ExecCommand("insertText", " first"));
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(window.frame->Commands().Run(ID_FILE_SAVE));
            PumpFor(100); // told once the save is over
        },
        CExpectMessageHolding("Error", {"Unable to save", page}));
    EXPECT_TRUE(engine->IsDirty()) << "what could not be written counts as unsaved";
    // The next failures are not told again.
    ASSERT_TRUE(engine->ExecCommand("insertText", " second"));
    ASSERT_TRUE(window.frame->Commands().Run(ID_FILE_SAVE));
    EXPECT_TRUE(engine->IsDirty());
    // Once the file can be written, everything typed is in it.
    ::unlink((page + "/blocker").c_str());
    ::rmdir(page.c_str());
    ASSERT_TRUE(window.frame->Commands().Run(ID_FILE_SAVE));
    EXPECT_FALSE(engine->IsDirty());
    const std::string html = DecodeUtf16File(window.NoteFileBytes(id, ".htm"));
    EXPECT_NE(html.find("Start first second"), std::string::npos) << html;
}

// Text the closing window could not write was told as if the window stayed:
// "Your text stays in the window; Quillnote saves it as soon as the file can
// be written again", while the window went and the text with it.
TEST(Window, TextThatCannotBeWrittenAsTheWindowClosesIsToldAsLost)
{
    CWindowFixture window;
    const long long id = window.AddStoreNote("Diary", "<p>Start</p>");
    window.Open();
    CHtmlEngine* engine = ShownEngine();
    ShownPane()->m_view->Focus();
    const std::string page = window.Store() + "/html/" + std::to_string(id) + ".htm";
    std::remove(page.c_str());
    ASSERT_EQ(::mkdir(page.c_str(), 0700), 0);
    WriteBytes(page + "/blocker", "x");
    ASSERT_TRUE(engine->RunScript("getSelection().selectAllChildren(document.body); getSelection().collapseToEnd()"));
    ASSERT_TRUE(engine->ExecCommand("insertText", " last words"));
    CExpectMessageHolding told("Error", {"Unable to save", page, "closing"});
    wxTEST_DIALOG(window.Close(), told);
    EXPECT_TRUE(told.Answered());
}

// A full disk fails every file of a save: the database, the page and its
// text each raised a message box of their own, and a word typed after the
// first went into the next. One failure is told once, naming every file.
TEST(Window, FilesThatFailTogetherAreToldInOneMessage)
{
    CWindowFixture window;
    const long long id = window.AddStoreNote("Diary", "<p>Start</p>");
    window.Open();
    CHtmlEngine* engine = ShownEngine();
    ShownPane()->m_view->Focus();
    // None of the three files can be replaced: folders stand in their places.
    const std::string base = window.Store() + "/html/" + std::to_string(id);
    const std::vector<std::string> blocked{base + ".htm", base + ".txt", window.Store() + "/Quillnote.db"};
    for (const std::string& path : blocked) {
        std::remove(path.c_str());
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        WriteBytes(path + "/blocker", "x");
    }
    ASSERT_TRUE(engine->RunScript("getSelection().selectAllChildren(document.body); getSelection().collapseToEnd()"));
    ASSERT_TRUE(engine->ExecCommand("insertText", " more"));
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(window.frame->Commands().Run(ID_FILE_SAVE));
            PumpFor(300);
        },
        CExpectMessageHolding("Error", {"Unable to save", blocked[0], blocked[1], blocked[2]}));
    EXPECT_TRUE(engine->IsDirty());
    for (const std::string& path : blocked) {
        ::unlink((path + "/blocker").c_str());
        ::rmdir(path.c_str());
    }
    window.Close();
}

// A window that shows the notes read-only (another program holds them)
// asked "Unable to save" at its end, and a signal then waited behind that
// box. It writes nothing and asks nothing.
TEST(Window, AReadOnlyWindowEndsWithoutAsking)
{
    CWindowFixture window;
    window.AddStoreNote("Held elsewhere", "<p>Start</p>");
    window.Open();
    const std::string settings = ReadBytes(window.Store() + "/Quillnote.ini");
    Ctx().database.RefuseWrites("another program holds the notes");
    Ctx().alarms.RefuseWrites("another program holds the notes");
    Ctx().database.Settings().SetNoteHeight(333);
    {
        // Any message box shown here fails the test.
        wxTestingModalHook noBox(__FILE__, __LINE__, "AReadOnlyWindowEndsWithoutAsking");
        window.Close();
        noBox.CheckUnmetExpectations();
    }
    EXPECT_EQ(ReadBytes(window.Store() + "/Quillnote.ini"), settings);
}

// Changing the priority in a user tab reloaded the tab onto its remembered
// note, which is only brought up to date when the tab is left.
TEST(Window, APriorityChangeInAUserTabKeepsTheNoteOnScreen)
{
    CWindowFixture window;
    AddTabbedNotes(window); // Work lists Beta and Delta
    window.Open();
    Ctx().noteTab->ClickTab(2);
    ASSERT_TRUE(PumpUntil([] { return Shows("Beta"); }));
    Ctx().sidebar->SelectIndex(1);
    ASSERT_TRUE(PumpUntil([] { return Shows("Delta"); }));
    Ctx().menuTitleBar = ShownTitleBar();
    ASSERT_TRUE(window.frame->Commands().Run(ID_PRIORITY_CRITICAL));
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded));
    EXPECT_EQ(ShownTitle(), "Delta");
    EXPECT_EQ(Ctx().sidebar->NoteAt(Ctx().sidebar->GetSelection())->m_title, "Delta");
    // A new sort order keeps it as well.
    Ctx().noteTab->ChangeSortOrder(SortPriority);
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded));
    EXPECT_EQ(ShownTitle(), "Delta");
    EXPECT_EQ(SidebarTitles(), "Delta|Beta");
}

// Long titles were cut mid-letter at a fixed width and ran into the buttons
// at the smallest window; an empty title left a blank line in the sidebar.
TEST(Window, TitlesKeepToTheirRoomAndEmptyOnesShow)
{
    CWindowFixture window;
    const std::string longTitle = "A title far too long for any box: " + std::string(40, 'w') + " end";
    window.AddStoreNote(longTitle);
    window.AddStoreNote("");
    {
        CNoteDatabase& db = window.PreparedStore();
        db.Settings().SetSidebarWidth(600);
        EXPECT_TRUE(db.WriteSettings());
    }
    window.Open();
    window.frame->SetSize(820, 500); // the smallest width
    PumpFor(300);
    CNoteTitle* bar = ShownTitleBar();
    ASSERT_EQ(ShownTitle(), longTitle);
    int leftmostButton = bar->GetClientSize().x;
    for (wxWindow* child : bar->GetChildren())
        if (dynamic_cast<CFlatButton*>(child) && child->IsShown())
            leftmostButton = std::min(leftmostButton, child->GetPosition().x);
    const wxRect edit = bar->TitleEdit()->GetRect();
    EXPECT_LE(edit.GetRight(), leftmostButton) << "the title runs into the buttons";
    // Not being edited, it ends in an ellipsis; being edited, it is whole.
    Ctx().sidebar->SetFocus();
    PumpFor(200);
    const wxString shown = bar->TitleEdit()->GetValue();
    EXPECT_TRUE(shown.EndsWith("...")) << shown;
    EXPECT_EQ(ShownPane()->Record()->m_title, longTitle) << "only the display is shortened";
    bar->TitleEdit()->SetFocus();
    EXPECT_TRUE(PumpUntil([bar, &longTitle] { return bar->TitleEdit()->GetValue() == wxString::FromUTF8(longTitle); },
                          3000));
    // The sidebar: the long title is cut and tells the whole of itself; the empty one stays empty.
    wxBitmap image(Ctx().sidebar->GetClientSize());
    {
        wxMemoryDC dc(image);
        wxClientDC screen(Ctx().sidebar);
        dc.Blit(0, 0, image.GetWidth(), image.GetHeight(), &screen, 0, 0);
    }
    EXPECT_TRUE(Ctx().sidebar->TitleCutAt(0));
    EXPECT_EQ(Ctx().sidebar->NoteAt(1)->m_title, "");
    // The empty title's line is not blank: some pixels differ from the background.
    const wxImage pixels = image.ConvertToImage();
    const int rowTop = 24, rowBottom = 48;
    const wxColour background = Ctx().sidebar->GetBackgroundColour();
    int inked = 0;
    for (int y = rowTop + 4; y < rowBottom - 4; ++y)
        for (int x = 6; x < pixels.GetWidth() - 60; ++x)
            if (std::abs(pixels.GetRed(x, y) - background.Red()) + std::abs(pixels.GetGreen(x, y) - background.Green()) +
                    std::abs(pixels.GetBlue(x, y) - background.Blue()) > 60)
                ++inked;
    EXPECT_GT(inked, 20) << "the untitled note's line is blank";
}

// Ctrl+Q is how desktop programs end; it runs the same close as File > Exit.
TEST(Window, CtrlQQuitsAndSavesThePlacement)
{
    CWindowFixture window;
    window.AddStoreNote("Bye");
    window.Open();
    window.frame->SetSize(60, 70, 1030, 610);
    PumpFor(200);
    ShownPane()->m_view->Focus();
    PumpFor(200);
    wxUIActionSimulator keys;
    keys.Char('Q', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&window] { return window.Gone(); }, 5000));
    window.frame = nullptr;
    const CSettings& s = window.PreparedStore().Settings();
    EXPECT_EQ(s.Width(), 1030);
    EXPECT_EQ(s.Height(), 610);
}

// A position saved on a screen that is gone brings the window back onto one.
TEST(Window, AWindowSavedOffScreenComesBackOnScreen)
{
    const wxRect screen = wxDisplay(0u).GetGeometry();
    for (wxPoint saved : {wxPoint(screen.GetRight() + 500, 100), wxPoint(100, screen.GetBottom() + 300),
                          wxPoint(-3000, -2000)}) {
        SCOPED_TRACE(saved.x);
        CWindowFixture window;
        window.AddStoreNote("Lost");
        SavePlacement(window, saved.x, saved.y);
        window.Open();
        PumpFor(300);
        const wxRect rect = window.frame->GetScreenRect();
        EXPECT_TRUE(screen.Intersects(rect)) << rect.x << "," << rect.y;
        EXPECT_GE(rect.y, screen.y) << "the title bar stays reachable";
        EXPECT_LE(rect.y, screen.GetBottom() - 40);
    }
}

// A folder of the user's configuration, and a file in it written for a
// test and removed afterwards.
class CConfigFile {
public:
    CConfigFile(const std::string& name, const std::string& text)
        : m_path(std::string(std::getenv("XDG_CONFIG_HOME")) + "/" + name)
    {
        ::mkdir(std::getenv("XDG_CONFIG_HOME"), 0700);
        WriteBytes(m_path, text);
    }
    ~CConfigFile() { ::unlink(m_path.c_str()); }

private:
    std::string m_path;
};

// A stand-in program first on PATH for as long as it lives.
class CFakeProgram {
public:
    CFakeProgram(const std::string& name, const std::string& script) : m_path(std::getenv("PATH"))
    {
        const std::string file = m_dir / name;
        WriteBytes(file, "#!/bin/sh\n" + script);
        ::chmod(file.c_str(), 0755);
        ::setenv("PATH", (m_dir.Path() + ":" + m_path).c_str(), 1);
    }
    ~CFakeProgram() { ::setenv("PATH", m_path.c_str(), 1); }

private:
    CTempDir m_dir;
    std::string m_path;
};

// What went wrong was not said: a link the desktop could not open, External
// Edit with no editor, a storage folder that could not be remembered.
TEST(Window, FailuresOfTheDesktopAreToldWithTheirReason)
{
    CWindowFixture other;
    other.AddStoreNote("Elsewhere");
    CWindowFixture window;
    window.AddStoreNote("Links", "<p><a id=\"web\" href=\"https://example.com/page\">web</a></p>");
    window.Open();
    const std::string otherStore = other.Store();
    other.PreparedStore();

    {
        SCOPED_TRACE("a link xdg-open cannot open");
        CFakeProgram failing("xdg-open", "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
        CExpectMessageHolding told("Error", {"https://example.com/page", "no method available"});
        wxTEST_DIALOG(
            {
                ASSERT_TRUE(ShownEngine()->RunScript(
                    "document.getElementById('web').dispatchEvent(new MouseEvent('click', {bubbles: true}))"));
                EXPECT_TRUE(PumpUntil([&told] { return told.Answered(); }, 10000));
            },
            told);
    }
    {
        SCOPED_TRACE("External Edit without a program for text");
        CConfigFile mime("mimeapps.list", "[Removed Associations]\ntext/plain=vim.desktop;\n"
                                          "[Default Applications]\ntext/plain=quillnote-none.desktop\n");
        PumpFor(500);
        CExpectMessageHolding told("Error", {"text/plain"});
        wxWindow* external = ShownTitleBar()->FindWindow(CNoteTitle::IdExternal);
        ASSERT_NE(external, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, CNoteTitle::IdExternal);
        click.SetEventObject(external);
        wxTEST_DIALOG(external->ProcessWindowEvent(click), told);
    }
    {
        SCOPED_TRACE("a storage folder that cannot be remembered");
        // The configuration folder is a file: nothing can be written in it.
        const std::string config = std::string(std::getenv("XDG_CONFIG_HOME")) + "/quillnote";
        fs::remove_all(config);
        WriteBytes(config, "not a folder");
        Ctx().chooseFolder = [&](const std::string&) { return std::optional<std::string>(otherStore); };
        CFillDialog<CDialogOptions> options([](CDialogOptions& dialog) {
            ClickButton(dialog, CDialogOptions::IDC_BROWSE_PATH);
            ClickButton(dialog, wxID_OK);
        });
        CExpectMessageHolding told("Error", {otherStore, config});
        wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_OPTIONS)), options, told);
        Ctx().chooseFolder = {};
        fs::remove(config);
        EXPECT_EQ(Ctx().database.StorageFolder(), otherStore) << "the notes there are open all the same";
    }
}

// Linux words and defaults: the autostart box spoke of Windows, and the
// default font, which Linux does not have, left the font boxes blank.
TEST(Window, TheOptionsSpeakOfThisDesktopAndShowTheFontInUse)
{
    const CommandResult match = RunCommand("fc-match -f '%{family[0]}' Verdana");
    ASSERT_EQ(match.status, 0);
    const std::string substitute = match.out;
    ASSERT_FALSE(substitute.empty());
    CWindowFixture window;
    window.AddStoreNote("Fonts", "<p>text</p>");
    window.Open();
    ASSERT_EQ(Ctx().database.Settings().FontName(), "Verdana");
    CFillDialog<CDialogOptions> options([&substitute](CDialogOptions& dialog) {
        auto* startup = dynamic_cast<wxCheckBox*>(dialog.FindWindow(CDialogOptions::IDC_STARTUP));
        ASSERT_NE(startup, nullptr);
        EXPECT_EQ(startup->GetLabel(), "Start Quillnote when I log in");
        auto* font = dynamic_cast<wxChoice*>(dialog.FindWindow(CDialogOptions::IDC_FONT));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(std::string(font->GetStringSelection().utf8_str()), substitute);
        ClickButton(dialog, wxID_OK);
    });
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_OPTIONS)), options);
    EXPECT_EQ(Ctx().database.Settings().FontName(), "Verdana") << "saved untouched, the setting stays";

    // The toolbar's font box, with the caret in the note.
    ShownPane()->m_view->Focus();
    wxComboBox* box = Ctx().toolbar->FontNameBox();
    EXPECT_TRUE(PumpUntil([&] { return std::string(box->GetValue().utf8_str()) == substitute; }, 5000))
        << std::string(box->GetValue().utf8_str());
}

// Closing the window hid it in the notification area without a word, the
// first time too; and on a desktop without one, closing left the program
// running with no window and no icon to come back from.
TEST(Window, ClosingToTheTrayIsToldOnceAndQuitsWhereThereIsNoTray)
{
    fs::remove(std::string(std::getenv("XDG_CONFIG_HOME")) + "/quillnote/config.ini");
    {
        CWindowFixture window;
        window.AddStoreNote("Hidden");
        window.Open();
        ASSERT_EQ(Ctx().database.Settings().MinimizeOnClose(), 1) << "the default";
        window.frame->Tray()->AssumeAvailable(true);
        CExpectMessageHolding told("Message", {"notification area"});
        wxTEST_DIALOG(window.frame->Close(), told);
        EXPECT_FALSE(window.frame->IsShown());
        window.frame->RestoreFromTray(false);
        PumpFor(300);
        window.frame->Close(); // told once: no message now
        PumpFor(100);
        EXPECT_FALSE(window.Gone());
        EXPECT_FALSE(window.frame->IsShown());
        window.Close();
        // Remembered after a restart too.
        window.Open();
        window.frame->Tray()->AssumeAvailable(true);
        PumpFor(300);
        window.frame->Close();
        PumpFor(100);
        EXPECT_FALSE(window.frame->IsShown());
        window.Close();
    }
    {
        CWindowFixture window;
        window.AddStoreNote("Quits");
        SavePlacement(window, 50, 60);
        window.Open();
        window.frame->Tray()->AssumeAvailable(false);
        window.frame->SetSize(940, 610);
        PumpFor(300);
        const wxRect placed = window.frame->GetRect();
        window.frame->Close();
        EXPECT_TRUE(PumpUntil([&window] { return window.Gone(); }, 5000)) << "closing quits";
        window.frame = nullptr;
        const CSettings& saved = window.PreparedStore().Settings();
        EXPECT_EQ(wxRect(saved.PosX(), saved.PosY(), saved.Width(), saved.Height()), placed) << "after saving";
    }
}

} // namespace
