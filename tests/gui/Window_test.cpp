// The real main window: tabs with their orders and remembered notes, the
// placement and state that come back after a restart, link clicks, and
// stores with damaged or hostile note files.
#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/AppContext.h"
#include "app/MainFrame.h"
#include "app/TrayIcon.h"
#include "notes/HTMLListBox.h"
#include "notes/HTMLNoteView.h"
#include "notes/NotePane.h"
#include "notes/NoteTab.h"
#include "notes/QuillnoteView.h"
#include "platform/wx/FlatButton.h"
#include "platform/wx/HtmlEngine.h"
#include "platform/TextCodec.h"
#include "store/NoteDatabase.h"
#include "tests/gui/GuiTestUtil.h"
#include "tools/NoteTitle.h"
#include "tools/ODrawLBox.h"

namespace {

bool Shows(const std::string& title)
{
    return ShownNoteLoaded() && ShownTitle() == title;
}

// Notes "Alpha" .. "Delta"; a tab "Work" that lists Beta and Delta.
void AddTabbedNotes(CWindowFixture& window)
{
    for (const char* title : {"Alpha", "Beta", "Gamma", "Delta"})
        window.AddStoreNote(title);
    CNoteDatabase& db = TheDatabase();
    auto tag = std::make_unique<CTagRecord>();
    tag->m_name = "Work";
    tag->m_id = db.m_nextTagId++;
    auto tab = std::make_unique<CTabRecord>();
    tab->m_name = "Work";
    tab->m_tagIds[0] = tag->m_id;
    for (auto& note : db.m_notes)
        if (note->m_title == "Beta" || note->m_title == "Delta")
            note->m_tagIds[0] = tag->m_id;
    db.m_tags.push_back(std::move(tag));
    db.m_tabs.push_back(std::move(tab));
    db.WriteTags();
    db.WriteTabs();
    db.WriteDatabase();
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
    EXPECT_EQ(g_noteTab->ItemCount(), 3);
    EXPECT_EQ(SidebarTitles(), "Alpha|Beta|Gamma|Delta");

    g_noteTab->ClickTab(2); // Work
    ASSERT_TRUE(PumpUntil([] { return Shows("Beta"); }));
    EXPECT_EQ(SidebarTitles(), "Beta|Delta");
    EXPECT_EQ(g_mainFrame->GetStatusBar()->GetStatusText(2), "tab: 0002");
    g_noteTab->ChangeSortOrder(SortCreatedLatest);
    EXPECT_EQ(SidebarTitles(), "Delta|Beta");
    g_sidebar->SelectIndex(1);
    ASSERT_TRUE(PumpUntil([] { return Shows("Beta"); }));

    g_noteTab->ClickTab(0); // All Notes: its own order
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded));
    EXPECT_EQ(SidebarTitles(), "Alpha|Beta|Gamma|Delta");
    g_sidebar->SelectIndex(2);
    ASSERT_TRUE(PumpUntil([] { return Shows("Gamma"); }));

    g_noteTab->ClickTab(2); // back to Work: its order and note came back
    ASSERT_TRUE(PumpUntil([] { return Shows("Beta"); }));
    EXPECT_EQ(SidebarTitles(), "Delta|Beta");

    g_noteTab->ClickTab(1); // Search lists only search hits
    EXPECT_EQ(g_sidebar->NoteCount(), 0);
    EXPECT_EQ(g_mainFrame->GetStatusBar()->GetStatusText(2), "tab: 0000");
    EXPECT_EQ(ShownPane(), nullptr);
}

TEST(Window, PlacementTabAndNoteComeBackAfterARestart)
{
    CWindowFixture window;
    AddTabbedNotes(window);
    window.Open();
    window.frame->SetSize(40, 50, 900, 500);
    PumpFor(200);
    g_noteTab->ClickTab(2);
    ASSERT_TRUE(PumpUntil([] { return Shows("Beta"); }));
    g_sidebar->SelectIndex(1);
    ASSERT_TRUE(PumpUntil([] { return Shows("Delta"); }));
    const wxRect before = window.frame->GetRect();
    window.Close();

    window.Open();
    EXPECT_EQ(window.frame->GetRect(), before);
    EXPECT_EQ(g_noteTab->SelectedIndex(), 2);
    EXPECT_TRUE(PumpUntil([] { return Shows("Delta"); }));
}

TEST(Window, CloseButtonHidesToTheTrayWhenAsked)
{
    CWindowFixture window;
    window.AddStoreNote("Stays");
    window.Open();
    CTrayIcon::AssumeAvailable(true);
    TheDatabase().m_settings.m_minimizeOnClose = 1;
    window.frame->Close(); // the close button
    PumpFor(100);
    ASSERT_EQ(g_mainFrame, window.frame);
    EXPECT_FALSE(window.frame->IsShown());
    window.frame->RestoreFromTray(false);
    EXPECT_TRUE(window.frame->IsShown());
    TheDatabase().m_settings.m_minimizeOnClose = 0;
    window.frame->Close();
    EXPECT_TRUE(PumpUntil([] { return g_mainFrame == nullptr; }));
    window.frame = nullptr;
    CTrayIcon::AssumeAvailable(false);
}

TEST(Window, LinkClicksGoToTheDesktopAndTheNoteStays)
{
    CWindowFixture window;
    window.AddStoreNote("Links", "<p><a id=\"web\" href=\"https://example.com/page\">web</a>"
                                 "<a id=\"js\" href=\"javascript:alert(1)\">js</a></p>");
    window.Open();
    ClearOpenedUrls();
    CHtmlEngine* engine = ShownEngine();
    const std::string url = TheDatabase().NoteUrl(*ShownPane()->Record());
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

} // namespace
