// The storage folder changed by another program while the window shows it,
// as a synchronising tool or a second machine on a shared stick does: the
// window shows the change, keeps what was typed, and never takes its own
// saves for someone else's.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <wx/testing.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/app/MainFrame.h"
#include "ui/app/StoreWatch.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"
#include "platform/wx/HtmlEngine.h"
#include "reminders/AlarmList.h"
#include "store/AlarmRecord.h"
#include "store/NoteDatabase.h"
#include "tests/gui/GuiTestUtil.h"
#include "ui/views/ODrawLBox.h"

namespace {

namespace fs = std::filesystem;

std::string Page(const std::string& body)
{
    return EncodeUtf16File("<html><head></head><body>" + body + "</body></html>");
}

// Another process puts `files` (names relative to the storage folder) from
// `copy` into the store, each replaced whole as synchronising tools do, in
// the order given.
void SyncIn(const std::string& copy, const std::string& store, const std::vector<std::string>& files)
{
    std::string command = "set -e";
    for (const std::string& name : files) {
        const std::string temporary = ShellQuote(store + "/.sync-" + fs::path(name).filename().string());
        command += "; cp " + ShellQuote(copy + "/" + name) + " " + temporary + "; mv " + temporary + " " +
                   ShellQuote(store + "/" + name);
    }
    const CommandResult result = RunCommand(command);
    ASSERT_EQ(result.status, 0) << result.err;
}

// A second machine's copy of the store, changed by the store code there.
struct COtherMachine {
    CTempDir dir;
    CSilentMessages messages;
    CAlarmList alarms;
    std::unique_ptr<CNoteDatabase> db;

    explicit COtherMachine(const std::string& store)
    {
        fs::copy(store, dir.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        CStoreServices services;
        services.messages = &messages;
        services.alarms = &alarms;
        db = std::make_unique<CNoteDatabase>(services);
        db->SetFixedStorageFolder(dir.Path());
        EXPECT_TRUE(db->Load());
    }
    std::string PagePath(long long id) const { return dir / ("html/" + std::to_string(id) + ".htm"); }
};

CStoreChangeHandler& Handler()
{
    return *Ctx().storeChanges;
}

// Asks the engine, which runs the event loop: not for PumpUntil's condition,
// where it would keep the note list's tick from running.
bool ShownBodyHolds(const std::string& text)
{
    return ShownNoteLoaded() && ShownEngine()->BodyText().find(text) != std::string::npos;
}

bool Shows(const std::string& title)
{
    return ShownNoteLoaded() && ShownTitle() == title;
}

// Types `text` at the end of the note on screen, as the keyboard would.
void TypeAtEnd(const std::string& text)
{
    CHtmlEngine* engine = ShownEngine();
    ASSERT_TRUE(engine);
    ShownPane()->m_view->Focus();
    ASSERT_TRUE(engine->RunScript("getSelection().selectAllChildren(document.body); getSelection().collapseToEnd()"));
    ASSERT_TRUE(engine->ExecCommand("insertText", text));
    ASSERT_TRUE(engine->IsDirty());
}

const CNoteRecord* NoteTitled(const std::string& start)
{
    for (const CNoteRecord& note : Ctx().database.Notes())
        if (note.m_title.rfind(start, 0) == 0)
            return &note;
    return nullptr;
}

// The note "Diary" ("Start"), and "Other" unless `alone`, with the window
// open on Diary. Returns Diary's NoteId.
long long OpenOnDiary(CWindowFixture& window, bool alone = false)
{
    const long long id = window.AddStoreNote("Diary", "<p>Start</p>");
    if (!alone)
        window.AddStoreNote("Other");
    window.Open();
    EXPECT_TRUE(ShownBodyHolds("Start"));
    return id;
}

TEST(Watching, AnUnchangedNoteShowsItsNewPageAndOwnSavesAreNotTakenForChanges)
{
    CWindowFixture window;
    const long long id = OpenOnDiary(window);

    // The window's own writes: a typed change saved by the tick, a new note,
    // a new sort order in the settings.
    TypeAtEnd(" typed here");
    const std::string before = window.NoteFileBytes(id, ".htm");
    ASSERT_TRUE(PumpUntil([&] { return window.NoteFileBytes(id, ".htm") != before; }, 9000));
    ASSERT_TRUE(window.frame->Commands().Run(ID_NEW));
    ASSERT_TRUE(PumpUntil([] { return ShownNoteLoaded() && ShownTitle() == "New Note"; }));
    Ctx().noteTab->ChangeSortOrder(SortCreatedOldest);
    Ctx().sidebar->SelectIndex(0); // "Diary", the oldest
    ASSERT_TRUE(PumpUntil([] { return Shows("Diary"); }));
    ASSERT_TRUE(ShownBodyHolds("typed here"));

    // Then another program's change of the page; it is seen after the window's
    // own writes, so those would have been acted on first.
    COtherMachine other(window.Store());
    WriteBytes(other.PagePath(id), Page("<p>Changed elsewhere</p>"));
    SyncIn(other.dir.Path(), window.Store(), {"html/" + std::to_string(id) + ".htm"});
    ASSERT_TRUE(PumpUntil([] { return Handler().PagesShownAgain() > 0 && ShownNoteLoaded(); }));
    EXPECT_TRUE(ShownBodyHolds("Changed elsewhere"));
    EXPECT_EQ(Handler().PagesShownAgain(), 1);
    EXPECT_EQ(Handler().Reloads(), 0);
    EXPECT_FALSE(ShownEngine()->IsDirty());
    EXPECT_EQ(DecodeUtf16File(window.NoteFileBytes(id, ".htm")).find("typed here"), std::string::npos)
        << "the other program's page stays";
}

// With nothing due the tick sleeps; typing wakes it for the autosave, and
// another program's change of the folder wakes it to show the change.
TEST(Watching, TheTickSleepsUntilSomethingIsDue)
{
    CWindowFixture window;
    const long long id = OpenOnDiary(window);
    PumpFor(CHTMLListBox::kActiveMs + 1000);
    int ticks = Ctx().noteList->TickCount();
    PumpFor(3000);
    EXPECT_LE(Ctx().noteList->TickCount() - ticks, 1) << "no tick is due in these three seconds";

    TypeAtEnd(" typed while it slept");
    const std::string before = window.NoteFileBytes(id, ".htm");
    EXPECT_TRUE(PumpUntil([&] { return window.NoteFileBytes(id, ".htm") != before; }, 8000))
        << "the change is saved a few seconds later";

    PumpFor(CHTMLListBox::kActiveMs + 1000);
    ticks = Ctx().noteList->TickCount();
    COtherMachine other(window.Store());
    WriteBytes(other.PagePath(id), Page("<p>Changed elsewhere</p>"));
    SyncIn(other.dir.Path(), window.Store(), {"html/" + std::to_string(id) + ".htm"});
    EXPECT_TRUE(PumpUntil([] { return Handler().PagesShownAgain() > 0 && ShownNoteLoaded(); }, 4000))
        << "the folder's change woke the tick";
    EXPECT_GT(Ctx().noteList->TickCount(), ticks);
    EXPECT_TRUE(ShownBodyHolds("Changed elsewhere"));
}

TEST(Watching, DatabaseAndSettingsChangedOutsideAreReadAgainKeepingTypedText)
{
    CWindowFixture window;
    const long long diary = OpenOnDiary(window);

    // The second machine adds a note and a tab listing it.
    COtherMachine other(window.Store());
    const int32_t tag = other.db->Tags().Add("Trip").m_id;
    other.db->Tabs().Add("Trip", {tag, 0, 0, 0, 0});
    CNoteRecord tmpl;
    tmpl.m_title = "From elsewhere";
    tmpl.m_tagIds[0] = tag;
    const CNoteRecord* added = other.db->CreateNote(tmpl);
    ASSERT_NE(added, nullptr);
    const long long addedId = added->m_noteId;
    ASSERT_TRUE(other.db->WriteTags());
    ASSERT_TRUE(other.db->WriteTabs());

    // Typed here meanwhile, not saved yet.
    TypeAtEnd(" typed meanwhile");
    SyncIn(other.dir.Path(), window.Store(),
           {"html/" + std::to_string(addedId) + ".htm", "Quillnote.db", "Quillnote.ini"});
    ASSERT_TRUE(PumpUntil([] { return Handler().Reloads() == 1 && ShownNoteLoaded(); }));

    EXPECT_NE(Ctx().database.FindNoteById(addedId), nullptr);
    EXPECT_NE(SidebarTitles().find("From elsewhere"), std::string::npos) << SidebarTitles();
    std::vector<std::string> strip;
    for (int i = 0; i < Ctx().noteTab->ItemCount(); ++i)
        strip.push_back(Ctx().noteTab->ItemText(i));
    EXPECT_EQ(strip, (std::vector<std::string>{"All Notes", "Search", "Trip"}));
    // The same note stays on screen, with what was typed, now in its file.
    EXPECT_EQ(ShownTitle(), "Diary");
    EXPECT_TRUE(ShownBodyHolds("typed meanwhile"));
    EXPECT_NE(DecodeUtf16File(window.NoteFileBytes(diary, ".htm")).find("typed meanwhile"), std::string::npos);
    EXPECT_EQ(NoteTitled("Diary ("), nullptr) << "no conflict: only the database changed";
    // Read once: the reload's own reads and writes start no second one.
    PumpUntil([] { return Handler().Reloads() > 1; }, 1500);
    EXPECT_EQ(Handler().Reloads(), 1);
}

// Keys typed while the window read the store again after another program
// changed it were lost, and those typed after it went to the start of the
// note: the reload put a new editor in place of the one typed into. The note
// on screen keeps its editor, its caret and its typing through a reload.
TEST(Watching, TypingGoesOnThroughReloadsOfTheStore)
{
    CWindowFixture window;
    const long long diary = OpenOnDiary(window);
    COtherMachine other(window.Store());
    ShownPane()->m_view->Focus();
    ASSERT_TRUE(PumpUntil([] { return Ctx().focusedDocWindow != nullptr; }, 3000));
    ASSERT_TRUE(
        ShownEngine()->RunScript("getSelection().selectAllChildren(document.body); getSelection().collapseToEnd()"));

    std::string words;
    for (int i = 1; i <= 120; ++i)
        words += " w" + std::to_string(1000 + i);
    // From another process, as a keyboard types: the keys come whatever the window is doing.
    const pid_t typist = StartXdotool({"type", "--delay", "30", words});
    ASSERT_GT(typist, 0);
    struct CKillAtEnd {
        pid_t pid;
        ~CKillAtEnd() { KillIfRunning(pid); }
    } killAtEnd{typist};
    // Meanwhile the other machine changes the database and the settings, a dozen times.
    int changes = 0;
    int status = 0;
    bool typing = true;
    while (typing) {
        typing = !WaitForExit(typist, status, 400);
        if (typing && changes < 12) {
            ++changes;
            if (changes % 2) {
                CNoteRecord tmpl;
                tmpl.m_title = "Elsewhere " + std::to_string(changes);
                const CNoteRecord* added = other.db->CreateNote(tmpl);
                ASSERT_NE(added, nullptr);
                SyncIn(other.dir.Path(), window.Store(),
                       {"html/" + std::to_string(added->m_noteId) + ".htm", "Quillnote.db"});
            } else {
                SyncIn(other.dir.Path(), window.Store(), {"Quillnote.ini"});
            }
        }
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GE(changes, 6) << "the typing ended before the store was changed often enough: " << ShownEngine()->BodyText();
    PumpFor(1500); // the last change read again
    ASSERT_TRUE(PumpUntil([] { return ShownNoteLoaded(); }));
    EXPECT_GE(Handler().Reloads(), changes / 2) << "the changes were read again while typing";
    // Every word, in order, after what the note held.
    EXPECT_EQ(ShownTitle(), "Diary");
    const std::string body = ShownEngine()->BodyText();
    EXPECT_NE(body.find("Start" + words), std::string::npos) << body;
    // And written: the last save of the typing holds it all.
    ASSERT_TRUE(PumpUntil([&] { return DecodeUtf16File(window.NoteFileBytes(diary, ".htm")).find(words.substr(1)) !=
                                       std::string::npos; },
                          9000));
}

TEST(Watching, AReminderSetElsewhereComesIntoTheWindow)
{
    CWindowFixture window;
    OpenOnDiary(window);
    const long long otherId = NoteTitled("Other")->m_noteId;
    ASSERT_EQ(Ctx().alarms.FindAlarm(otherId), nullptr);

    COtherMachine other(window.Store());
    auto record = std::make_unique<CAlarmRecord>();
    record->m_noteId = otherId;
    record->m_eventType = 1; // once
    record->m_notify = 1;    // a popup
    record->m_oneTime = Ctx().database.Clock().Now() + 86400;
    record->m_sound = "alarm.wav";
    ASSERT_NE(other.alarms.InsertAlarm(std::move(record)), nullptr);
    ASSERT_TRUE(other.alarms.SaveAlarms());
    other.db->SetNoteAlarm(*other.db->FindNoteById(otherId), CAlarmRecord::EventOneTime, nullptr);
    ASSERT_TRUE(other.db->WriteDatabase());
    SyncIn(other.dir.Path(), window.Store(), {"alarms.db", "Quillnote.db"});

    ASSERT_TRUE(PumpUntil([otherId] {
        const CNoteRecord* note = Ctx().database.FindNoteById(otherId);
        return Handler().Reloads() > 0 && note && note->m_alarm && note->m_alarmActive && ShownNoteLoaded();
    }));
    const CAlarmRecord* alarm = Ctx().alarms.FindAlarm(otherId);
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->m_notify, 1);
    EXPECT_EQ(ShownTitle(), "Diary");
}

TEST(Watching, TextTypedIntoANoteChangedOutsideIsKeptAsANewNote)
{
    // The watcher finds the change first, or a save does, before the watcher
    // has looked: it must not write over the other program's page.
    for (bool saveFirst : {false, true}) {
        SCOPED_TRACE(saveFirst ? "a save comes first" : "the watcher comes first");
        CWindowFixture window;
        const long long id = OpenOnDiary(window, true);
        TypeAtEnd(" typed here");

        COtherMachine other(window.Store());
        WriteBytes(other.PagePath(id), Page("<p>Changed elsewhere</p>"));
        CExpectMessageHolding told("Warning", {"\"Diary\"", "typing", "conflicting copy"});
        wxTEST_DIALOG(
            {
                SyncIn(other.dir.Path(), window.Store(), {"html/" + std::to_string(id) + ".htm"});
                if (saveFirst) {
                    ShownPane()->Save(false);
                    EXPECT_NE(NoteTitled("Diary (conflicting copy"), nullptr);
                    EXPECT_EQ(Handler().PagesShownAgain(), 0);
                }
                ASSERT_TRUE(PumpUntil([] { return NoteTitled("Diary (conflicting copy") != nullptr; }));
                // The list takes the copy, and shows the note from its file again.
                ASSERT_TRUE(PumpUntil([] {
                    return SidebarTitles().find("Diary (conflicting copy") != std::string::npos && Shows("Diary");
                }));
                PumpFor(200); // the message comes after the event that found the conflict
            },
            told);

        // Both kept: the other program's page, and the typed text in a new
        // note that the database lists.
        const CNoteRecord* copy = NoteTitled("Diary (conflicting copy");
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(ShownBodyHolds("Changed elsewhere"));
        EXPECT_EQ(DecodeUtf16File(window.NoteFileBytes(id, ".htm")).find("typed here"), std::string::npos);
        EXPECT_NE(DecodeUtf16File(window.NoteFileBytes(copy->m_noteId, ".htm")).find("Start typed here"),
                  std::string::npos);
        EXPECT_NE(window.DatabaseText().find("Diary (conflicting copy"), std::string::npos);
        EXPECT_EQ(Handler().Reloads(), 0);
        EXPECT_EQ(NoteTitled("Diary (conflicting copy"), copy) << "one copy";
    }
}

std::string XdotoolOutput(const std::string& args)
{
    return RunCommand("xdotool " + args).out;
}

// Ended (SIGTERM, a logout) while the box that tells of a note changed
// elsewhere was open, the program crashed: the box ran inside a call to
// the engine, and the end destroyed the views that call came back to. The
// end now waits for the box and for the call, then saves and exits.
TEST(Watching, AnEndWhileTheChangedNoteBoxIsOpenSavesAndExits)
{
    CWindowFixture window;
    const long long id = window.AddStoreNote("Diary", "<p>Start</p>");
    window.PreparedStore().Settings().SetShowTipOfDay(0);
    ASSERT_TRUE(window.PreparedStore().WriteSettings());
    CTempDir run;
    const std::string events = run / "events";
    const std::string errors = run / "errors";
    WriteBytes(events, "");
    const pid_t pid = StartProgram(window.Store(), events, errors);
    ASSERT_GT(pid, 0);
    struct CKillAtEnd {
        pid_t pid;
        ~CKillAtEnd() { KillIfRunning(pid); }
    } killAtEnd{pid};
    ASSERT_TRUE(WaitForEvent(events, "loaded ", 60000)) << ReadBytes(events);
    std::string windowId;
    ASSERT_TRUE(PumpUntil([&] {
        windowId = XdotoolOutput("search --onlyvisible --pid " + std::to_string(pid) + " --name Quillnote");
        return !windowId.empty();
    }, 20000));
    windowId = windowId.substr(0, windowId.find('\n'));
    // Into the note, as a user clicks, and some typing.
    const std::string geometry = XdotoolOutput("getwindowgeometry --shell " + windowId);
    auto field = [&geometry](const std::string& name) {
        const size_t at = geometry.find(name + "=");
        return at == std::string::npos ? 0 : std::stoi(geometry.substr(at + name.size() + 1));
    };
    ASSERT_TRUE(RunXdotool({"mousemove", std::to_string(field("X") + 600), std::to_string(field("Y") + 300), "click", "1"}));
    PumpFor(500);
    ASSERT_TRUE(RunXdotool({"type", "--delay", "20", "typed here"}));
    PumpFor(300);
    // Another program writes the page; the window says so in a box.
    WriteBytes(window.Store() + "/html/" + std::to_string(id) + ".htm.tmp", Page("<p>Changed elsewhere</p>"));
    fs::rename(window.Store() + "/html/" + std::to_string(id) + ".htm.tmp",
               window.Store() + "/html/" + std::to_string(id) + ".htm");
    ASSERT_TRUE(PumpUntil([] { return !XdotoolOutput("search --onlyvisible --name '^Warning$'").empty(); }, 30000))
        << ReadBytes(errors);
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(WaitForExit(pid, status, 60000)) << "the end waits for nothing that never comes";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                   << ReadBytes(errors);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    // The typed text is in its copy, and the other program's page stays.
    const std::string text = DecodeUtf16File(ReadBytes(window.Store() + "/Quillnote.db"));
    EXPECT_NE(text.find("Diary (conflicting copy"), std::string::npos) << text;
    EXPECT_NE(DecodeUtf16File(window.NoteFileBytes(id, ".htm")).find("Changed elsewhere"), std::string::npos);
}

} // namespace
