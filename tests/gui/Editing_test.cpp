// The real main window and WebKit: new notes, typing and autosave, titles,
// locking, collapsing, priorities, deleting.
#include <gtest/gtest.h>
#include <algorithm>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/app/MainFrame.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "ui/views/QuillnoteView.h"
#include "platform/Clock.h"
#include "platform/wx/FlatButton.h"
#include "reminders/AlarmList.h"
#include "platform/wx/HtmlEngine.h"
#include "platform/TextCodec.h"
#include "store/NoteDatabase.h"
#include "tests/gui/GuiTestUtil.h"
#include "ui/views/NoteTitle.h"
#include "ui/views/ODrawLBox.h"

namespace {

// Answers the message box the code under test shows, after checking its words.
class CExpectMessage : public wxExpectModalBase<CMessageBox, CExpectMessage> {
public:
    // Keeps the words the box must show and the button code, such as wxID_NO or wxID_YES, that is
    // handed back as the box's result.
    CExpectMessage(std::string text, std::string caption, int answer)
        : m_text(std::move(text)), m_caption(std::move(caption)), m_answer(answer)
    {
    }

protected:
    // Runs in place of showing the box. The checks use EXPECT rather than ASSERT, so a wrong
    // message fails the test but the answer is still returned and the code under test carries on
    // past the box.
    int OnInvoked(CMessageBox* dialog) const override
    {
        EXPECT_EQ(std::string(dialog->Message().utf8_str()), m_text);
        EXPECT_EQ(ShownCaption(dialog), m_caption);
        return m_answer;
    }

private:
    std::string m_text;
    std::string m_caption;
    int m_answer;
};

// Reads one pane of the main frame's status bar as UTF-8. The tests read pane 1 for the total,
// pane 2 for the tab's count and pane 3 for the deleted count.
std::string StatusText(int pane)
{
    return std::string(Ctx().mainFrame->GetStatusBar()->GetStatusText(pane).utf8_str());
}

TEST(Editing, NewNoteComesFirstSelectedWithItsTitleFocused)
{
    CWindowFixture window;
    window.AddStoreNote("Older");
    window.Open();
    ASSERT_TRUE(window.frame->Commands().Run(ID_NEW));
    // The command returns before the view has loaded the new note, so the wait covers both the
    // load and the default title.
    ASSERT_TRUE(PumpUntil([] { return ShownNoteLoaded() && ShownTitle() == "New Note"; }));
    EXPECT_EQ(SidebarTitles(), "New Note|Older");
    EXPECT_EQ(Ctx().sidebar->GetSelection(), 0);
    EXPECT_EQ(Ctx().noteList->Entries().front()->record->m_title, "New Note");
    wxTextCtrl* title = ShownTitleBar()->TitleEdit();
    // Focus reaches the title edit later than the command, and then its whole default title is
    // selected, so typing replaces "New Note".
    ASSERT_TRUE(PumpUntil([title] { return wxWindow::FindFocus() == title; }, 3000));
    EXPECT_TRUE(PumpUntil([title] { return title->GetStringSelection() == "New Note"; }, 3000));
    // Counts are padded to four digits: the stored note plus the new one gives "0002".
    EXPECT_EQ(StatusText(1), "total: 0002");
    EXPECT_EQ(StatusText(2), "tab: 0002");
    // The new note is in the database text straight away, without waiting for a save.
    EXPECT_NE(window.DatabaseText().find("New Note"), std::string::npos);
}

TEST(Editing, TypingIsSavedByTheTickWithRelativeBinLinksAndTextCompanion)
{
    CWindowFixture window;
    const long long id = window.AddStoreNote("Diary", "<p>Start</p>");
    window.Open();
    CHtmlEngine* engine = ShownEngine();
    ASSERT_TRUE(engine);
    // Design mode means the engine lets the note be edited.
    ASSERT_TRUE(engine->DesignMode());
    ShownPane()->m_view->Focus();
    // Typing only counts once the view is registered as the focused document window.
    ASSERT_TRUE(PumpUntil([] { return Ctx().focusedDocWindow != nullptr; }, 3000));
    // The bin folder's full URL goes into the inserted image, so the save can be checked for
    // turning it into the relative "bin/" form.
    const std::string bin = Ctx().database.BinFolderUrl();
    // Puts the caret at the end of the body, so the inserted text follows "Start".
    ASSERT_TRUE(engine->RunScript("getSelection().selectAllChildren(document.body); getSelection().collapseToEnd()"));
    ASSERT_TRUE(engine->ExecCommand("insertText", " typed here"));
    ASSERT_TRUE(engine->InsertHtml("<img src=\"" + bin + "/pic%20one.png\">"));
    // Snapshot of the file before the tick; the wait below ends as soon as the bytes differ, and
    // 9000 ms leaves room over the five-second tick.
    const std::string before = window.NoteFileBytes(id, ".htm");
    // The tick saves within five seconds.
    ASSERT_TRUE(PumpUntil([&] { return window.NoteFileBytes(id, ".htm") != before; }, 9000));
    const std::string htm = window.NoteFileBytes(id, ".htm");
    // The .htm file starts with a UTF-16 byte order mark and is decoded before any search.
    ASSERT_EQ(htm.substr(0, 2), kUtf16Bom);
    const std::string html = DecodeUtf16File(htm);
    EXPECT_NE(html.find("typed here"), std::string::npos);
    EXPECT_NE(html.find("src=\"bin/pic%20one.png\""), std::string::npos) << html;
    EXPECT_EQ(html.find(bin), std::string::npos);
    // rfind from position 0 only matches at the start, so this checks that the page opens with
    // "<html".
    EXPECT_EQ(html.rfind("<html", 0), 0u) << "the document's own HTML";
    const std::string txt = window.NoteFileBytes(id, ".txt");
    ASSERT_EQ(txt.substr(0, 2), kUtf16Bom);
    // The .txt companion holds the body as plain text, so the old and typed words appear joined as
    // "Start typed here".
    EXPECT_NE(DecodeUtf16File(txt).find("Start typed here"), std::string::npos);
    // After the save the engine is no longer dirty and the record has a modified time.
    EXPECT_FALSE(engine->IsDirty());
    EXPECT_GT(ShownPane()->Record()->m_modified, 0);
}

// A script call made from a handler that ran inside another call's wait (a
// CallAfter, a key, a timer) came back with that call's answer: the view
// keeps one answer at a time. Such a call is refused, and work put off
// until no call runs gets its own answer once the wait is over.
TEST(Editing, AScriptCallInsideAnotherCallsWaitIsRefusedAndPutOffWorkGetsItsOwnAnswer)
{
    CWindowFixture window;
    window.AddStoreNote("Words", "<p>one</p>");
    window.Open();
    CHtmlEngine* engine = ShownEngine();
    // innerAnswered starts as true, so the check below passes only if RunScript really returned
    // false. laterDepth starts at -1 to show whether the put-off work ran.
    bool innerRan = false, innerAnswered = true, laterRan = false;
    int laterDepth = -1;
    std::string inner, later;
    // CallAfter queues the handler. It runs while the event loop is pumped inside the outer
    // RunScript's wait.
    window.frame->CallAfter([&] {
        innerRan = true;
        innerAnswered = engine->RunScript("'inner'", &inner);
        CHtmlEngine::CallWhenNoScriptRuns(window.frame, [&] {
            laterRan = true;
            laterDepth = CHtmlEngine::ScriptDepth();
            EXPECT_TRUE(engine->RunScript("'later'", &later));
        });
    });
    // A script that takes a while: the event loop runs inside its wait.
    std::string outer;
    // The page spins for 300 ms, which keeps the outer call waiting long enough for the queued
    // handler to run inside it.
    ASSERT_TRUE(engine->RunScript("(function(){var t = Date.now(); while (Date.now() - t < 300) {} return 'outer';})()",
                                  &outer));
    EXPECT_EQ(outer, "outer");
    ASSERT_TRUE(innerRan) << "the handler ran inside the wait";
    EXPECT_FALSE(innerAnswered) << "given \"" << inner << "\" instead of being refused";
    // Right after the outer call returns, the put-off work must still not have run; it comes from
    // a later pass of the event loop.
    EXPECT_FALSE(laterRan) << "put off until the wait was over";
    ASSERT_TRUE(PumpUntil([&] { return laterRan; }, 3000));
    // A depth of 0 shows that no script call was running when the put-off work ran.
    EXPECT_EQ(laterDepth, 0);
    EXPECT_EQ(later, "later");
}

TEST(Editing, TitleEditsRewriteTheDatabaseAndRefuseCommas)
{
    CWindowFixture window;
    window.AddStoreNote("Plan");
    window.Open();
    wxTextCtrl* title = ShownTitleBar()->TitleEdit();
    // wxUIActionSimulator sends keys to the focused window, so focus and a caret at the end come
    // before any typing.
    title->SetFocus();
    title->SetInsertionPointEnd();
    ASSERT_TRUE(PumpUntil([title] { return wxWindow::FindFocus() == title; }, 3000));
    wxUIActionSimulator keys;
    // The comma is typed but refused, which leaves "Plan b".
    keys.Text(", b");
    ASSERT_TRUE(PumpUntil([title] { return title->GetValue() == "Plan b"; }, 5000)) << title->GetValue();
    EXPECT_EQ(ShownPane()->Record()->m_title, "Plan b");
    // The database writes the title in a padded field, hence the trailing blank.
    EXPECT_NE(window.DatabaseText().find("Plan b "), std::string::npos); // the title field, padded
    EXPECT_EQ(Ctx().sidebar->NoteAt(0)->m_title, "Plan b");
}

TEST(Editing, LockingFollowsTheCheckAndCollapsingLocks)
{
    CWindowFixture window;
    window.AddStoreNote("Locked one");
    window.Open();
    CNoteTitle* bar = ShownTitleBar();
    const CNoteRecord* note = ShownPane()->Record();
    // 1 means unlocked; each click on the edit check flips both this field and the engine's design
    // mode.
    ASSERT_EQ(note->m_editable, 1);
    bar->EditCheck()->Click(); // lock
    EXPECT_FALSE(ShownEngine()->DesignMode());
    EXPECT_EQ(note->m_editable, 0);
    bar->EditCheck()->Click(); // unlock
    EXPECT_TRUE(ShownEngine()->DesignMode());
    EXPECT_EQ(note->m_editable, 1);

    // Collapsing also locks the note, and expanding leaves it locked until the edit check is
    // clicked again.
    bar->ShowCheck()->Click(); // collapse: always locked
    EXPECT_EQ(note->m_collapsed, 1);
    EXPECT_EQ(note->m_editable, 0);
    bar->ShowCheck()->Click(); // expand
    EXPECT_EQ(note->m_collapsed, 0);
    // Expanding reloads the note, so the check on design mode waits for the load.
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded));
    EXPECT_FALSE(ShownEngine()->DesignMode());
    bar->EditCheck()->Click();
    EXPECT_TRUE(ShownEngine()->DesignMode());
    EXPECT_NE(window.DatabaseText().find("Locked one"), std::string::npos);
}

TEST(Editing, PriorityReordersTheTabUnderThePriorityOrder)
{
    CWindowFixture window;
    window.AddStoreNote("First");
    window.AddStoreNote("Second");
    window.AddStoreNote("Third");
    window.Open();
    // Under the priority order with every note at the same priority, the sidebar keeps the order
    // First|Second|Third.
    Ctx().noteTab->ChangeSortOrder(SortPriority);
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded));
    Ctx().sidebar->SelectIndex(2);
    ASSERT_TRUE(PumpUntil([] { return ShownNoteLoaded() && ShownTitle() == "Third"; }));
    // Points the context's menu title bar at the shown note's bar before the priority command
    // runs.
    Ctx().menuTitleBar = ShownTitleBar();
    ASSERT_TRUE(window.frame->Commands().Run(ID_PRIORITY_CRITICAL));
    // Critical moves Third to the top, and the other two keep their order.
    EXPECT_EQ(SidebarTitles(), "Third|First|Second");
    // Goes from the sidebar record to its URL and back to the stored record; priority 1 is the
    // critical level.
    EXPECT_EQ(Ctx().database.FindNoteByUrl(Ctx().database.NoteUrl(*Ctx().sidebar->NoteAt(0)))->m_priority, 1);
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded));
    EXPECT_EQ(ShownTitle(), "Third") << "the tab reload keeps the note on screen";
}

TEST(Editing, DeleteAsksAndTheSidebarSelectsByItsRule)
{
    CWindowFixture window;
    long long idC = 0;
    for (const char* title : {"A", "B", "C", "D"}) {
        long long id = window.AddStoreNote(title);
        if (*title == 'C')
            idC = id;
    }
    // C has a reminder, which goes with it.
    auto alarm = std::make_unique<CAlarmRecord>();
    alarm->m_noteId = idC;
    alarm->m_eventType = CAlarmRecord::EventOneTime;
    // The reminder is set one day (86400 seconds) after the store clock's now, so it stays pending
    // throughout the test.
    alarm->m_oneTime = window.PreparedStore().Clock().Now() + 86400;
    alarm->m_notify = CAlarmRecord::NotifyPopup;
    ASSERT_TRUE(window.PreparedAlarms().InsertAlarm(std::move(alarm)));
    ASSERT_TRUE(window.PreparedAlarms().SaveAlarms());
    const std::string alarmFile = window.Store() + "/alarms.db";
    // The alarm file is UTF-16, and the note's id appearing in it proves the alarm was saved
    // before the window opens.
    ASSERT_NE(DecodeUtf16File(ReadBytes(alarmFile)).find(std::to_string(idC)), std::string::npos);
    window.Open();
    ASSERT_NE(Ctx().alarms.FindAlarm(idC), nullptr);
    // Each row works on the sidebar the row before left behind. Trace: A|B|C|D minus C gives A|B|D
    // showing B; minus A gives B|D showing B; minus D gives B; minus B leaves nothing.
    struct Step {
        int select;          // the line chosen before deleting
        const char* shown;   // the note shown afterwards ("" for none)
        const char* left;    // the sidebar afterwards
    } steps[] = {
        {2, "B", "A|B|D"}, // a middle note: the one before it
        {0, "B", "B|D"},   // the first: the new first
        {1, "B", "B"},     // the last: the one before it
        {0, "", ""},       // the only one: nothing
    };
    int deleted = 0;
    for (const Step& step : steps) {
        Ctx().sidebar->SelectIndex(step.select);
        const std::string victim = Ctx().sidebar->NoteAt(step.select)->m_title;
        ASSERT_TRUE(PumpUntil([&] { return ShownNoteLoaded() && ShownTitle() == victim; }));
        // Answered No first: nothing changes.
        wxTEST_DIALOG(ShownTitleBar()->DeleteButton()->Click(),
                      CExpectMessage("Delete note [" + victim + "]?", "Message", wxID_NO));
        // After a No the count is unchanged, still 4 minus the notes deleted so far.
        EXPECT_EQ(Ctx().sidebar->NoteCount(), 4 - deleted);
        wxTEST_DIALOG(ShownTitleBar()->DeleteButton()->Click(),
                      CExpectMessage("Delete note [" + victim + "]?", "Message", wxID_YES));
        ++deleted;
        // Only deleting C removes its reminder, both from the alarm list and from the file.
        if (victim == "C") {
            EXPECT_EQ(Ctx().alarms.FindAlarm(idC), nullptr);
            EXPECT_EQ(DecodeUtf16File(ReadBytes(alarmFile)).find(std::to_string(idC)), std::string::npos);
        }
        EXPECT_EQ(SidebarTitles(), step.left);
        // An empty string in the table means that no pane is shown at all.
        if (*step.shown)
            EXPECT_TRUE(PumpUntil([&] { return ShownNoteLoaded() && ShownTitle() == step.shown; }));
        else
            EXPECT_EQ(ShownPane(), nullptr);
        // Plain "000" padding works here because the counts stay single digits.
        EXPECT_EQ(StatusText(1), "total: 000" + std::to_string(4 - deleted));
        EXPECT_EQ(StatusText(3), "deleted: 000" + std::to_string(deleted));
    }
    // All four notes end up counted as deleted.
    EXPECT_EQ(Ctx().database.DeletedCount(), 4);
    // The files stay for the bin.
    const std::string database = window.DatabaseText();
    // The database still holds four records, one line each, because deleted notes are kept.
    EXPECT_EQ(std::count(database.begin(), database.end(), '\n'), 4);
}

} // namespace
