// Options, tabs, tags, backup, restore, recovery and the bin on the real
// window: each dialog is driven through its controls and buttons, and the
// files it changed are read back from the disk.
#include <gtest/gtest.h>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>
#include <wx/listbox.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/app/MainFrame.h"
#include "backup/BackupArchive.h"
#include "ui/dialogs/BackupDialogs.h"
#include "ui/dialogs/DeletedNoteDialogs.h"
#include "ui/dialogs/DialogOptions.h"
#include "ui/dialogs/FileChooser.h"
#include "ui/dialogs/FolderChooser.h"
#include "ui/dialogs/StartupLink.h"
#include "ui/dialogs/TabDialogs.h"
#include "ui/dialogs/TagDialogs.h"
#include "ui/views/Cal.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/NoteTab.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"
#include "reminders/AlarmList.h"
#include "store/DeletedNotes.h"
#include "store/NoteDatabase.h"
#include "tests/gui/DialogDriving.h"
#include "tests/gui/GuiTestUtil.h"
#include "tests/reminders/SmtpTestServer.h"
#include "ui/views/NoteTitle.h"
#include "ui/views/ODrawLBox.h"

namespace {

namespace fs = std::filesystem;

// Reports whether the child with this id exists and is enabled; a missing control counts as
// disabled, so a check for "disabled" also passes when the id is not found in the dialog.
bool Enabled(wxWindow& dialog, int id)
{
    wxWindow* w = dialog.FindWindow(id);
    return w && w->IsEnabled();
}

// Selects a row the way a click would: the list is changed and the list event is then sent by
// hand, so the dialog's handlers (for example the enabling of Rename and Delete) run.
void Select(wxListBox& list, int index)
{
    // In wxWidgets a selection made from code sends no event; without the event sent below, the
    // dialog would not react to the new selection.
    list.SetSelection(index);
    wxCommandEvent event(wxEVT_LISTBOX, list.GetId());
    event.SetInt(index);
    event.SetEventObject(&list);
    list.ProcessWindowEvent(event);
}

// Flips one item's check mark and sends the check-list event a user's click would send, so that
// handlers like the one that enables Restore see the change.
void Toggle(wxCheckListBox& list, unsigned index)
{
    // Check() from code emits no event, so the state is set first and the event that reports it is
    // built below.
    list.Check(index, !list.IsChecked(index));
    wxCommandEvent event(wxEVT_CHECKLISTBOX, list.GetId());
    event.SetInt(static_cast<int>(index));
    event.SetEventObject(&list);
    list.ProcessWindowEvent(event);
}

// Sets a check box and sends its event, so that dependent controls update as they would after a
// real click (unchecking the thumbnail option disables the width field).
void SetCheck(wxCheckBox& box, bool on)
{
    box.SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, box.GetId());
    event.SetInt(on);
    event.SetEventObject(&box);
    box.ProcessWindowEvent(event);
}

// Case-sensitive search for an item's text; returns wxNOT_FOUND when no item matches exactly.
int IndexOf(wxControlWithItems& list, const std::string& text)
{
    return list.FindString(wxString::FromUTF8(text), true);
}

// Texts of the note tab strip, in display order, with the fixed "All Notes" and "Search" entries
// first as the tests expect.
std::vector<std::string> StripItems()
{
    std::vector<std::string> items;
    for (int i = 0; i < Ctx().noteTab->ItemCount(); ++i)
        items.push_back(Ctx().noteTab->ItemText(i));
    return items;
}

// The store as a fresh load reads it from the disk.
struct CReadBack {
    // Declared before db so that it is constructed first: db is built from pointers to these two
    // members, and members are initialised in declaration order.
    CSilentMessages messages;
    CAlarmList alarms;
    CNoteDatabase db;
    // Loads the folder into a database separate from the running window, so each check sees only
    // what was written to the files.
    explicit CReadBack(const std::string& folder) : db(Services(messages, alarms))
    {
        db.SetFixedStorageFolder(folder);
        // A failed load is recorded but does not stop the test, so later checks report what was or
        // wasn't read.
        EXPECT_TRUE(db.Load());
    }
    // Bundles the read-back's own message sink and alarm list as the services the database needs;
    // pointers only, so both must outlive db.
    static CStoreServices Services(CSilentMessages& m, CAlarmList& a)
    {
        CStoreServices s;
        s.messages = &m;
        s.alarms = &a;
        return s;
    }
    // Tab names in the stored order, which the tests compare with the order set in the dialog.
    std::vector<std::string> TabNames() const
    {
        std::vector<std::string> names;
        for (const CTabRecord& tab : db.Tabs())
            names.push_back(tab.m_name);
        return names;
    }
    std::vector<std::string> TagNames() const
    {
        std::vector<std::string> names;
        for (const CTagRecord& tag : db.Tags())
            names.push_back(tag.m_name);
        return names;
    }
    // First tag whose name matches exactly, case included; null when none does. The pointer stays
    // valid only while this read-back lives and its tags are unchanged.
    const CTagRecord* Tag(const std::string& name) const
    {
        for (const CTagRecord& tag : db.Tags())
            if (tag.m_name == name)
                return &tag;
        return nullptr;
    }
};

// Adds a tag to the store prepared before the window opens and writes the tags at once, returning
// the new id for later checks.
int32_t AddTag(CNoteDatabase& db, const std::string& name)
{
    const int32_t id = db.Tags().Add(name).m_id;
    EXPECT_TRUE(db.WriteTags());
    return id;
}

// Adds a tab that shows one tag and writes the tabs.
void AddTab(CNoteDatabase& db, const std::string& name, int32_t tagId)
{
    // The tag goes in the first of five slots; the other four hold 0, the value a slot is left
    // with once its tag is deleted, as the tag test checks.
    db.Tabs().Add(name, {tagId, 0, 0, 0, 0});
    EXPECT_TRUE(db.WriteTabs());
}

} // namespace

// Creating a tab through Tab Management: an empty name is refused, the tab reuses the existing tag
// whose name differs only in case, and the new tab opens with one new note carrying that tag.
TEST(Organising, NewTabTakesTheTagOfItsNameAndShowsAFirstNoteCarryingIt)
{
    CWindowFixture window;
    window.AddStoreNote("Existing");
    const int32_t work = AddTag(window.PreparedStore(), "work");
    window.Open();
    // Counted after the window opens, so the expected one extra note is the one the new tab
    // creates.
    const int notesBefore = Ctx().database.TotalCount();

    // The dialogs are listed for wxTEST_DIALOG in the order they are expected to appear: Tab
    // Management, then New Tab from its Add button, then the empty-name message shown while New
    // Tab is open.
    CFillDialog<CDlgTabConfig> config([](CDlgTabConfig& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Tab Management");
        // The store holds a tag but no tab yet, so the list starts empty.
        EXPECT_EQ(dialog.TabList()->GetCount(), 0u);
        ClickButton(dialog, CDlgTabConfig::IDC_ADD);
        EXPECT_EQ(dialog.Names(), std::vector<std::string>{"Work"});
        ClickButton(dialog, wxID_CANCEL);
    });
    CFillDialog<CDlgAddTab> add([](CDlgAddTab& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "New Tab");
        // A return code of 0 means the dialog was not ended: the empty name keeps it open and
        // shows the expected message.
        ClickButton(dialog, wxID_OK); // no name yet: refused, the dialog stays
        EXPECT_EQ(dialog.GetReturnCode(), 0);
        dialog.NameEdit()->SetValue("Work");
        ClickButton(dialog, wxID_OK);
        EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    });
    // Holds the empty-name message, matched by the text it must contain.
    CExpectMessageHolding empty("Message", {"Error, empty tab name is invalid"});
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_TABS)), config, add, empty);

    // The strip shows the new tab with its first note.
    EXPECT_EQ(StripItems(), (std::vector<std::string>{"All Notes", "Search", "Work"}));
    // Index 2 is the new tab, after "All Notes" (0) and "Search" (1).
    EXPECT_EQ(Ctx().noteTab->SelectedIndex(), 2);
    EXPECT_EQ(Ctx().database.TotalCount(), notesBefore + 1);
    EXPECT_EQ(SidebarTitles(), "New Note");

    CReadBack disk(window.Store());
    EXPECT_EQ(disk.TabNames(), std::vector<std::string>{"Work"});
    // Only one tag is on disk, so "Work" found "work" instead of adding a second tag.
    EXPECT_EQ(disk.TagNames(), std::vector<std::string>{"work"}) << "the tag of that name is reused";
    // The tab's first tag slot holds the id of the reused tag.
    EXPECT_EQ(disk.db.Tabs()[0].m_tagIds[0], work);
    // Exactly one note on disk carries the tag: the one created with the tab, not the existing
    // note.
    int carrying = 0;
    for (const CNoteRecord& note : disk.db.Notes())
        carrying += note.HasTag(work) ? 1 : 0;
    EXPECT_EQ(carrying, 1);
}

// Rename, reorder and delete in Tab Management, and what each does to the tags named like the
// tabs.
TEST(Organising, TabsAreRenamedMovedAndDeletedWithTheirTags)
{
    CWindowFixture window;
    CNoteDatabase& db = window.PreparedStore();
    // Each tab shows a tag of its own name, made just before it.
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        AddTab(db, name, AddTag(db, name));
    window.Open();

    CFillDialog<CDlgTabConfig> config([](CDlgTabConfig& dialog) {
        EXPECT_EQ(dialog.Names(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
        // A name that only differs in letter case from another tab's is refused.
        Select(*dialog.TabList(), 1);
        ClickButton(dialog, CDlgTabConfig::IDC_RENAME);
        EXPECT_EQ(dialog.Names(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
        ClickButton(dialog, CDlgTabConfig::IDC_RENAME);
        EXPECT_EQ(dialog.Names(), (std::vector<std::string>{"Alpha", "Bee", "Gamma"}));
        // Up moves it before Alpha; Up on the first changes nothing.
        ClickButton(dialog, CDlgTabConfig::IDC_UP);
        ClickButton(dialog, CDlgTabConfig::IDC_UP);
        EXPECT_EQ(dialog.Names(), (std::vector<std::string>{"Bee", "Alpha", "Gamma"}));
        EXPECT_EQ(dialog.TabList()->GetSelection(), 0);
        Select(*dialog.TabList(), 2);
        // Gamma is last, so Down leaves the order as it is; Delete then asks, and the Yes held by
        // ask removes it.
        ClickButton(dialog, CDlgTabConfig::IDC_DOWN); // the last: nothing
        ClickButton(dialog, CDlgTabConfig::IDC_DELETE);
        EXPECT_EQ(dialog.Names(), (std::vector<std::string>{"Bee", "Alpha"}));
        // Cancel closes the dialog but the rename, move and delete done by its buttons remain, as
        // the strip and the disk show below.
        ClickButton(dialog, wxID_CANCEL);
    });
    CFillDialog<CDlgAddTab> caseOnly([](CDlgAddTab& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Rename Tab");
        EXPECT_EQ(dialog.NameEdit()->GetValue(), "Beta");
        dialog.NameEdit()->SetValue("alpha");
        ClickButton(dialog, wxID_OK);
        // "alpha" matches the existing "Alpha" ignoring case; the dialog ends as cancelled and the
        // exists message follows.
        EXPECT_EQ(dialog.GetReturnCode(), wxID_CANCEL) << "closes without a change";
    });
    CExpectMessageHolding exists("Message", {"Error, tab already exists"});
    CFillDialog<CDlgAddTab> rename([](CDlgAddTab& dialog) {
        dialog.NameEdit()->SetValue("Bee");
        ClickButton(dialog, wxID_OK);
    });
    CExpectMessageHolding ask("Message", {"Delete tab [Gamma]?"}, wxID_YES);
    // Expected order: the configuration, the refused rename, its message, the accepted rename,
    // then the delete question.
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_TABS)), config, caseOnly, exists, rename, ask);

    EXPECT_EQ(StripItems(), (std::vector<std::string>{"All Notes", "Search", "Bee", "Alpha"}));
    // With the tabs changed, the strip falls back to All Notes.
    EXPECT_EQ(Ctx().noteTab->SelectedIndex(), CNoteTab::kAllNotes);
    CReadBack disk(window.Store());
    EXPECT_EQ(disk.TabNames(), (std::vector<std::string>{"Bee", "Alpha"}));
    // The renamed tab's tag follows it; the deleted tab's tag of its name goes.
    ASSERT_NE(disk.Tag("Bee"), nullptr);
    // Bee is the first tab and points at the tag that now carries its name.
    EXPECT_EQ(disk.db.Tabs()[0].m_tagIds[0], disk.Tag("Bee")->m_id);
    EXPECT_EQ(disk.Tag("Beta"), nullptr);
    EXPECT_EQ(disk.Tag("Gamma"), nullptr);
}

// Tag Configuration: tags are added in one visit, renamed, and a tag in use is deleted from the
// note and the tab that held it.
TEST(Organising, TagsAreAddedRenamedAndDeletedEverywhere)
{
    CWindowFixture window;
    CNoteDatabase& db = window.PreparedStore();
    const int32_t home = AddTag(db, "home");
    AddTab(db, "House", home);
    const long long noteId = window.AddStoreNote("Chores");
    // The note carries the tag in its first slot and the database is written so the window loads
    // it.
    db.SetNoteTags(*db.FindNoteById(noteId), {home, 0, 0, 0, 0});
    ASSERT_TRUE(db.WriteDatabase());
    // The id the first added tag should get, read before any tag is added through the window.
    const int32_t next = db.Tags().NextId();
    window.Open();

    CFillDialog<CDialogTagConfig> config([](CDialogTagConfig& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Tag Configuration");
        // Nothing is selected at first, so Rename and Delete start disabled.
        EXPECT_FALSE(Enabled(dialog, CDialogTagConfig::IDC_RENAME));
        EXPECT_FALSE(Enabled(dialog, CDialogTagConfig::IDC_DELETE));
        // Opens Add Tag(s), which stays open across several names until its Cancel below.
        ClickButton(dialog, CDialogTagConfig::IDC_ADD);
        EXPECT_EQ(dialog.Names(), (std::vector<std::string>{"Alpha", "Beta", "Gamma", "home"}));
        Select(*dialog.TagList(), 1);
        EXPECT_TRUE(Enabled(dialog, CDialogTagConfig::IDC_RENAME));
        ClickButton(dialog, CDialogTagConfig::IDC_RENAME);
        EXPECT_EQ(dialog.Names(), (std::vector<std::string>{"Alpha", "Delta", "Gamma", "home"}));
        // The row is found by text, since the list order is the one the dialog chose.
        Select(*dialog.TagList(), IndexOf(*dialog.TagList(), "home"));
        ClickButton(dialog, CDialogTagConfig::IDC_DELETE);
        EXPECT_EQ(dialog.Names(), (std::vector<std::string>{"Alpha", "Delta", "Gamma"}));
        EXPECT_FALSE(Enabled(dialog, CDialogTagConfig::IDC_DELETE)) << "nothing is selected";
        ClickButton(dialog, wxID_CANCEL);
    });
    CFillDialog<CDlgAddTag> add([](CDlgAddTag& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Add Tag(s)");
        // Each OK adds one name and keeps the dialog open. "Home" clashes with "home" ignoring
        // case and brings homeExists; the other three are added in this order, which fixes their
        // ids.
        for (const char* name : {"Home", "Beta", "Alpha", "Gamma"}) {
            dialog.NameEdit()->SetValue(name);
            ClickButton(dialog, wxID_OK);
        }
        ClickButton(dialog, wxID_CANCEL);
    });
    CExpectMessageHolding homeExists("Message", {"Error, tag already exists"});
    CFillDialog<CDlgAddTag> rename([](CDlgAddTag& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Rename Tag");
        EXPECT_EQ(dialog.NameEdit()->GetValue(), "Beta");
        // Renaming to its own name in different letter case is refused with betaExists.
        dialog.NameEdit()->SetValue("beta"); // its own name in other letters: refused, stays open
        ClickButton(dialog, wxID_OK);
        EXPECT_EQ(dialog.GetReturnCode(), 0);
        dialog.NameEdit()->SetValue("Delta");
        ClickButton(dialog, wxID_OK);
    });
    CExpectMessageHolding betaExists("Message", {"Error, tag already exists"});
    CExpectMessageHolding ask("Message", {"Delete tag [home]?"}, wxID_YES);
    // Expected order: the configuration, the add dialog, its clash message, the rename dialog, its
    // clash message, then the delete question answered Yes.
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_TAG_CONFIGURATION)), config, add, homeExists, rename,
                  betaExists, ask);

    CReadBack disk(window.Store());
    EXPECT_EQ(disk.TagNames(), (std::vector<std::string>{"Alpha", "Delta", "Gamma"})) << "sorted by name";
    // Added in one visit: consecutive ids; the renamed one keeps its id.
    EXPECT_EQ(disk.Tag("Beta"), nullptr);
    // Beta was added first and got next; renaming it to Delta kept that id, while Alpha and Gamma
    // took the next two.
    EXPECT_EQ(disk.Tag("Delta")->m_id, next);
    EXPECT_EQ(disk.Tag("Alpha")->m_id, next + 1);
    EXPECT_EQ(disk.Tag("Gamma")->m_id, next + 2);
    // The deleted tag left the note and the tab.
    EXPECT_FALSE(disk.db.FindNoteById(noteId)->HasTag(home));
    // The tab's slot that held the deleted tag now holds 0.
    EXPECT_EQ(disk.db.Tabs()[0].m_tagIds[0], 0);
}

// The title bar's tabs button changes a shown note's tags; when the note loses the tag of the tab
// being viewed, it disappears from that tab's list.
TEST(Organising, TitleBarTabsButtonAssignsTheNoteAndItLeavesTheTabShown)
{
    CWindowFixture window;
    CNoteDatabase& db = window.PreparedStore();
    const int32_t work = AddTag(db, "Work");
    const int32_t home = AddTag(db, "Home");
    AddTab(db, "Work", work);
    const long long a = window.AddStoreNote("Report");
    window.AddStoreNote("Other");
    // Only Report carries Work, so the Work tab shows Report alone.
    db.SetNoteTags(*db.FindNoteById(a), {work, 0, 0, 0, 0});
    ASSERT_TRUE(db.WriteDatabase());
    window.Open();
    // Index 2 is the Work tab, after All Notes and Search.
    Ctx().noteTab->ClickTab(2);
    ASSERT_TRUE(PumpUntil([] { return ShownTitle() == "Report" && ShownNoteLoaded(); }));

    CFillDialog<CDialogNoteTag> assign([](CDialogNoteTag& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Assign Note to Tab(s)");
        wxCheckListBox& list = *dialog.TagList();
        ASSERT_EQ(list.GetCount(), 2u);
        EXPECT_EQ(list.GetString(0), "Home"); // sorted by name
        EXPECT_FALSE(list.IsChecked(0));
        // Home is index 0 and Work index 1; the note's existing tag Work shows checked.
        EXPECT_TRUE(list.IsChecked(1));
        // Home is checked and Work unchecked, so the note swaps one tag for the other.
        Toggle(list, 0);
        Toggle(list, 1);
        ClickButton(dialog, wxID_OK);
    });
    wxWindow* button = ShownTitleBar()->FindWindow(CNoteTitle::IdTabs);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsEnabled());
    // The button's click event is built by hand with its id and sender, as a real press would
    // produce, so the title bar's handler opens the dialog.
    wxCommandEvent click(wxEVT_BUTTON, CNoteTitle::IdTabs);
    click.SetEventObject(button);
    wxTEST_DIALOG(button->ProcessWindowEvent(click), assign);

    EXPECT_TRUE(PumpUntil([] { return SidebarTitles().empty(); })) << "the note left the Work tab: " << SidebarTitles();
    CReadBack disk(window.Store());
    const CNoteRecord* note = disk.db.FindNoteById(a);
    EXPECT_TRUE(note->HasTag(home));
    EXPECT_FALSE(note->HasTag(work));
}

// Restore returns a deleted note shown under Search; purge then removes the remaining deleted
// notes and the bin files that only they named.
TEST(Organising, DeletedNotesAreRestoredUnderSearchAndPurgedWithTheirUnusedFiles)
{
    CWindowFixture window;
    CNoteDatabase& db = window.PreparedStore();
    // The page names its picture with %20 for the space the file name holds.
    const long long keep = window.AddStoreNote("Keep", "<img src=\"bin/1_kept%20pic.jpg\">");
    const long long back = window.AddStoreNote("Back", "<img src=\"bin/2_back.jpg\">");
    const long long goneA = window.AddStoreNote("Gone A", "<img src=\"bin/3_gone.jpg\">");
    const long long goneB = window.AddStoreNote("Gone B");
    // A file whose name has no underscore is written too; the purge is expected to leave it.
    for (const char* name : {"1_kept pic.jpg", "2_back.jpg", "3_gone.jpg", "nounderscore.jpg"})
        WriteBytes(db.BinFolder() + "/" + name, "JPEG");
    for (long long id : {back, goneA, goneB})
        ASSERT_EQ(DeleteNote(db, db.NoteUrl(*db.FindNoteById(id))), DeleteResult::Deleted);
    window.Open();
    EXPECT_EQ(SidebarTitles(), "Keep");

    CFillDialog<CRestoreDeletedNotes> restore([](CRestoreDeletedNotes& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Restore Deleted Notes");
        wxCheckListBox& list = *dialog.NoteList();
        ASSERT_EQ(list.GetCount(), 3u);
        EXPECT_EQ(list.GetString(0), "Back");
        // OK (Restore) is disabled until at least one note is checked.
        EXPECT_FALSE(Enabled(dialog, wxID_OK));
        Toggle(list, 0);
        EXPECT_TRUE(Enabled(dialog, wxID_OK));
        Toggle(list, 0);
        EXPECT_FALSE(Enabled(dialog, wxID_OK)) << "unchecking the last disables Restore";
        Toggle(list, 0);
        ClickButton(dialog, wxID_OK);
    });
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_UNDELETE)), restore);
    // The restored note is shown under the Search tab.
    EXPECT_EQ(Ctx().noteTab->SelectedIndex(), CNoteTab::kSearch);
    EXPECT_EQ(SidebarTitles(), "Back");
    EXPECT_EQ(Ctx().database.DeletedCount(), 2);

    CFillDialog<CDlgPurgeNotes> purge([](CDlgPurgeNotes& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Purge Deleted Notes and Files");
        // Nothing is checked at first, so OK is disabled until Select All.
        EXPECT_FALSE(Enabled(dialog, wxID_OK));
        ClickButton(dialog, CDlgPurgeNotes::IDC_SELECT_ALL);
        EXPECT_TRUE(dialog.NoteList()->IsChecked(0) && dialog.NoteList()->IsChecked(1));
        ClickButton(dialog, wxID_OK);
    });
    CExpectMessageHolding ask("Message", {"Permanently delete notes, and all embedded files?"}, wxID_YES);
    CExpectMessageHolding done("Message", {"Note and file purging completed"});
    // Expected order: the purge dialog, the Yes to the question, then the completion message.
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_PURGE)), purge, ask, done);

    // Restore Deleted Notes is disabled once no deleted note remains.
    EXPECT_FALSE(window.frame->Commands().IsEnabled(ID_UNDELETE)) << "the bin is empty";
    const std::string bin = Ctx().database.BinFolder() + "/";
    EXPECT_TRUE(fs::exists(bin + "1_kept pic.jpg")) << "named with %20 by a live note";
    EXPECT_TRUE(fs::exists(bin + "2_back.jpg")) << "its note came back";
    // Named only by a purged note's page, so it is removed.
    EXPECT_FALSE(fs::exists(bin + "3_gone.jpg"));
    EXPECT_TRUE(fs::exists(bin + "nounderscore.jpg"));
    // The purged notes' page files are gone from the store's html folder.
    for (long long id : {goneA, goneB})
        EXPECT_FALSE(fs::exists(window.Store() + "/html/" + std::to_string(id) + ".htm"));
    CReadBack disk(window.Store());
    EXPECT_EQ(disk.db.TotalCount(), 2);
    EXPECT_EQ(disk.db.DeletedCount(), 0);
    EXPECT_NE(disk.db.FindNoteById(keep), nullptr);
}

// A live note's page that could not be read was taken as naming no file:
// the purge deleted that note's picture and said "File purging completed".
TEST(Organising, APurgeThatCannotReadALivePageDeletesNothingAndNamesIt)
{
    // A purge is stopped before deleting anything when a live note's page cannot be read, and the
    // error names that page and the reason; both purge buttons are tried.
    CWindowFixture window;
    window.AddStoreNote("Shown", "<p>text</p>");
    const long long broken = window.AddStoreNote("Broken");
    const long long gone = window.AddStoreNote("Gone");
    CNoteDatabase& db = window.PreparedStore();
    const std::string bin = db.BinFolder() + "/";
    // The picture is named after the broken note's id, so only that note's page would show it is
    // in use.
    WriteBytes(bin + std::to_string(broken) + "_photo.jpg", "JPEG");
    WriteBytes(bin + std::to_string(gone) + "_old.jpg", "JPEG");
    // Gone is in the bin with its own picture, which a successful purge would remove.
    ASSERT_EQ(DeleteNote(db, db.NoteUrl(*db.FindNoteById(gone))), DeleteResult::Deleted);
    window.Open();
    // The page cannot be read: a folder stands in its place.
    const std::string page = window.Store() + "/html/" + std::to_string(broken) + ".htm";
    fs::remove(page);
    fs::create_directories(page + "/inside");

    // Purge Files runs first; because it deletes nothing, the second pass with Purge Notes starts
    // from the same files and counts.
    for (int button : {int(CDlgPurgeNotes::IDC_PURGE_FILES), int(wxID_OK)}) {
        SCOPED_TRACE(button == wxID_OK ? "Purge Notes" : "Purge Files");
        CFillDialog<CDlgPurgeNotes> purge([button](CDlgPurgeNotes& dialog) {
            // Purge Notes needs notes checked, so it selects them all first; Purge Files needs no
            // selection.
            if (button == wxID_OK)
                ClickButton(dialog, CDlgPurgeNotes::IDC_SELECT_ALL);
            ClickButton(dialog, button);
        });
        // The error must contain the page's path, the system's reason for a folder in place of a
        // file, and that nothing was deleted.
        CExpectMessageHolding told("Error", {page, "Is a directory", "nothing was deleted"});
        // Only Purge Notes asks for confirmation first, so the expected dialogs differ between the
        // two passes.
        if (button == wxID_OK) {
            CExpectMessageHolding ask("Message", {"Permanently delete notes, and all embedded files?"}, wxID_YES);
            wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_PURGE)), purge, ask, told);
        } else {
            wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_PURGE)), purge, told);
        }
        EXPECT_TRUE(fs::exists(bin + std::to_string(broken) + "_photo.jpg"));
        EXPECT_TRUE(fs::exists(bin + std::to_string(gone) + "_old.jpg"));
        // The deleted note's page and its entry in the bin both remain.
        EXPECT_TRUE(fs::exists(window.Store() + "/html/" + std::to_string(gone) + ".htm"));
        EXPECT_EQ(Ctx().database.DeletedCount(), 1);
    }
}

// Recovery builds a new database from the notes' pages when the database file is gone.
TEST(Organising, RecoveryRebuildsAStoreWhoseDatabaseWasDeleted)
{
    CWindowFixture window;
    for (const char* title : {"One", "Two", "Three"})
        window.AddStoreNote(title);
    const std::string database = window.PreparedStore().DatabasePath();
    window.Open();
    // The window is closed before the file is removed, so the removal happens while nothing holds
    // the store.
    window.Close();
    fs::remove(database);
    // Left for now when the window asks: the recovery dialog is the way back.
    wxTEST_DIALOG(window.Open(), CExpectMessageHolding("Warning", {"missing", database + ".sav"}, wxID_CANCEL));
    EXPECT_EQ(Ctx().database.TotalCount(), 0);

    CFillDialog<CDialogRecoverNote> recover([](CDialogRecoverNote& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Recover Note Database");
        auto* cancel = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL));
        ASSERT_NE(cancel, nullptr);
        // The recovery dialog's default button is Cancel.
        EXPECT_EQ(dialog.GetDefaultItem(), cancel) << "Enter cancels";
        ClickButton(dialog, wxID_OK);
    });
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_RECOVER_DATABASE)), recover);

    EXPECT_EQ(Ctx().noteTab->SelectedIndex(), CNoteTab::kAllNotes);
    // The sidebar fills after the command returns, so the loop is run until all three notes are
    // listed.
    EXPECT_TRUE(PumpUntil([] { return Ctx().sidebar->NoteCount() == 3; }));
    CReadBack disk(window.Store());
    ASSERT_EQ(disk.db.TotalCount(), 3);
    std::vector<std::string> titles;
    for (const CNoteRecord& note : disk.db.Notes())
        titles.push_back(note.m_title);
    // The rebuilt notes get numbered titles rather than their original ones.
    EXPECT_EQ(titles, (std::vector<std::string>{"Recovered Note: 1", "Recovered Note: 2", "Recovered Note: 3"}));
}

namespace {

// Runs the event loop until `done`, noting the longest time the window went
// without handling its events.
bool PumpWatchingGaps(const std::function<bool()>& done, std::chrono::milliseconds& longestGap)
{
    // The first gap is measured from the call, so a slow first turn of the loop counts too.
    auto last = std::chrono::steady_clock::now();
    longestGap = {};
    // Each time PumpUntil tests its condition marks one turn of the loop; the longest time between
    // two turns is kept as the gap. 120000 is passed as PumpUntil's limit, longer than the tests'
    // other waits, for the backup and restore work.
    return PumpUntil([&] {
        const auto now = std::chrono::steady_clock::now();
        longestGap = std::max(longestGap, std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
        last = now;
        return done();
    }, 120000);
}

// A store big enough for the progress to be seen moving: notes and pictures.
void FillStore(CWindowFixture& window, int notes)
{
    CNoteDatabase& db = window.PreparedStore();
    for (int i = 0; i < notes; ++i)
        window.AddStoreNote("Note " + std::to_string(i), "<p>text " + std::to_string(i) + "</p>");
    // 3 MiB (3 << 20 bytes) per picture; four pictures make 12 MiB.
    std::string noise(3 << 20, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (int i = 0; i < 4; ++i)
        WriteBytes(db.BinFolder() + "/1_picture" + std::to_string(i) + ".jpg", noise);
}

// Shows a progress dialog the command runs as it would run modally, and
// waits until it has closed itself.
// The work runs off the window's thread: the event loop turns while it runs.
template <class Dialog>
int RunUntilClosed(Dialog& dialog, std::chrono::milliseconds& gap)
{
    // Shown without a modal loop, so the test keeps control and turns the loop itself.
    dialog.Show();
    int turnsWhileRunning = 0;
    EXPECT_TRUE(PumpWatchingGaps([&] {
        // Counts turns while the work is running; more than one turn proves the loop kept handling
        // events during the work.
        turnsWhileRunning += dialog.Running() ? 1 : 0;
        return !dialog.IsShown();
    }, gap));
    return turnsWhileRunning;
}

} // namespace

// A backup through its dialog writes an archive while the window keeps answering; a restore from
// it through its dialog undoes later changes and shows the restored store.
TEST(Organising, BackupThenRestoreThroughTheDialogsBringsTheStoreBack)
{
    CWindowFixture window;
    FillStore(window, 150);
    window.Open();
    CTempDir target;
    std::string archive;
    int files = 0;
    std::chrono::milliseconds gap{};

    // The folder chooser is replaced so Browse returns the temporary folder without a real dialog.
    Ctx().chooseFolder = [&](const std::string&) { return std::optional<std::string>(target.Path()); };
    CFillDialog<CDlgBackup> backup([&](CDlgBackup& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Backup Notes");
        const std::string proposed(dialog.PathEdit()->GetValue().utf8_str());
        // The proposal, before Browse, already has the expected file name prefix.
        EXPECT_NE(proposed.find("/Quillnote_"), std::string::npos) << proposed;
        ClickButton(dialog, CDlgBackup::IDC_BROWSE);
        archive = std::string(dialog.PathEdit()->GetValue().utf8_str());
        // rfind(..., 0) == 0 checks that the path starts with the chosen folder and the prefix.
        EXPECT_EQ(archive.rfind(target.Path() + "/Quillnote_", 0), 0u) << archive;
        dialog.Show();
        ClickButton(dialog, wxID_OK);
        // Once the work has started, the dialog's Cancel is disabled.
        EXPECT_FALSE(Enabled(dialog, wxID_CANCEL)) << "nothing to cancel half-way";
        EXPECT_TRUE(dialog.Running());
        EXPECT_GT(RunUntilClosed(dialog, gap), 1) << "the window answered while the archive was written";
        files = dialog.ShownProgress();
        // The bar ends full: its value equals its range.
        EXPECT_EQ(dialog.Progress()->GetValue(), dialog.Progress()->GetRange());
    });
    CExpectMessageHolding succeeded("Message", {"Backup succeeded!"});
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_BACKUP)), backup, succeeded);
    // Cleared because the hook captures locals by reference; a later call after the test would
    // reach them when gone.
    Ctx().chooseFolder = {};
    ASSERT_TRUE(fs::exists(archive));
    // The notes' pages, the pictures, the database and the settings.
    EXPECT_GE(files, 150 + 4 + 2);
    EXPECT_LT(gap.count(), 1000) << "the window kept answering";

    // Changes after the backup: a title, a note, a picture gone.
    CNoteDatabase& db = Ctx().database;
    // Kept by id, since its title is changed next and restored after.
    const NoteId first = db.Notes().front().m_noteId;
    db.SetNoteTitle(db.Notes().front(), "Changed");
    ASSERT_TRUE(db.WriteDatabase());
    fs::remove(db.BinFolder() + "/1_picture2.jpg");
    // Switches the strip to another tab so that the changed title is listed.
    Ctx().noteTab->SelectTab(true);
    ASSERT_NE(SidebarTitles().find("Changed"), std::string::npos);
    // A note still loading when the views let go of it meets a page that is
    // gone (the engine then reports text that is no UTF-8): let it load first.
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded, 30000));

    // Returns the archive without a real file dialog and checks that the offered filter includes
    // zip files.
    Ctx().chooseFiles = [&](const CFileChoice& choice) {
        EXPECT_NE(choice.filter.Find("*.zip"), wxNOT_FOUND);
        return std::vector<std::string>{archive};
    };
    // The warning must contain both sentences; Yes continues.
    CExpectMessageHolding warning("Warning Message", {"This operation will restore a previous backup.",
                                                       "Continue with the restore?"}, wxID_YES);
    int restoredShown = 0;
    CFillDialog<CDlgRestoreNotes> restore([&](CDlgRestoreNotes& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Restore Notes");
        EXPECT_GT(RunUntilClosed(dialog, gap), 1) << "the window answered while the files were unpacked";
        restoredShown = dialog.ShownProgress();
    });
    CExpectMessageHolding completed("Message", {"Restore completed successfully!"});
    // Expected order: the warning, the restore's progress, then the completion message.
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_RESTORE)), warning, restore, completed);
    Ctx().chooseFiles = {};

    // The restore shows as many files as the backup wrote.
    EXPECT_EQ(restoredShown, files);
    EXPECT_LT(gap.count(), 1000) << "the window kept answering";
    // The removed picture is back from the archive.
    EXPECT_TRUE(fs::exists(Ctx().database.BinFolder() + "/1_picture2.jpg"));
    EXPECT_EQ(Ctx().database.FindNoteById(first)->m_title, "Note 0");
    // The notes reload after the command returns, so the loop runs until all 150 are listed and
    // one is shown.
    EXPECT_TRUE(PumpUntil([] { return Ctx().sidebar->NoteCount() == 150 && ShownNoteLoaded(); }, 30000));
    EXPECT_EQ(SidebarTitles().find("Changed"), std::string::npos) << "nothing of the store before is on screen";
    CReadBack disk(window.Store());
    EXPECT_EQ(disk.db.FindNoteById(first)->m_title, "Note 0");
}

// A restore moves the store's files while the window runs. The tick went on
// (a reminder due meanwhile wrote the old reminders over or under the
// restored ones), and an end of the program then (a signal, the session's
// end) wrote the old session's settings over the restored ones and let go of
// the store while files still moved. The store waits, and so does the end.
TEST(Organising, ARestoreRunsAloneAndAnEndWaitsForIt)
{
    CWindowFixture window;
    FillStore(window, 40);
    {
        // Big pictures keep the restore busy long enough to act during it.
        std::string noise(24 << 20, '\0');
        // Each byte comes from a shift-and-xor sequence with a fixed seed, so each run writes the
        // same bytes.
        uint32_t x = 2463534242u;
        for (char& c : noise) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        // Six pictures of 24 MiB each, 144 MiB in all.
        for (int i = 0; i < 6; ++i)
            WriteBytes(window.PreparedStore().BinFolder() + "/2_big" + std::to_string(i) + ".jpg", noise);
    }
    CTempDir target;
    const std::string archive = target / "before.zip";
    CSilentBackupProgress quiet;
    // The archive is made directly, before the window opens, so it holds the settings as they were
    // before this session.
    ASSERT_EQ(BackupStorageFolder(window.Store(), archive, quiet).status, BackupStatus::Succeeded);
    window.Open();
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded, 30000));
    // This session's setting, which its end would write.
    Ctx().database.Settings().SetNoteHeight(333);

    Ctx().chooseFiles = [&](const CFileChoice&) { return std::vector<std::string>{archive}; };
    CExpectMessageHolding warning("Warning Message", {"Continue with the restore?"}, wxID_YES);
    int turnsWhileRunning = 0;
    bool tickMoved = false, closedDuring = false, writableDuring = false;
    CFillDialog<CDlgRestoreNotes> restore([&](CDlgRestoreNotes& dialog) {
        dialog.Show();
        // Waits until the work is under way, so the end request below comes during the restore.
        ASSERT_TRUE(PumpUntil([&dialog] { return dialog.Running(); }, 30000));
        const int tick = Ctx().noteList->TickCount();
        // The program is asked to end, as a signal or the session's end does.
        window.frame->CloseAndExit();
        EXPECT_TRUE(PumpUntil([&] {
            // Only turns while the restore runs are counted: in them the tick must not move, the
            // window must stay open and the store must stay read-only.
            if (dialog.Running()) {
                ++turnsWhileRunning;
                tickMoved = tickMoved || Ctx().noteList->TickCount() != tick;
                closedDuring = closedDuring || window.Gone() || window.frame->Closing();
                writableDuring = writableDuring || !Ctx().ReadOnly();
            }
            return !dialog.IsShown();
        }, 60000));
    });
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_RESTORE)), warning, restore);
    // More than two turns show that the loop ran during the restore, so the checks had a chance to
    // fail.
    EXPECT_GT(turnsWhileRunning, 2);
    EXPECT_FALSE(tickMoved) << "the tick ran during the restore";
    EXPECT_FALSE(writableDuring) << "the store took writes during the restore";
    EXPECT_FALSE(closedDuring) << "the window closed while files still moved";
    // Once the files are in place the program ends, as it was asked to.
    EXPECT_TRUE(PumpUntil([&window] { return window.Gone(); }, 30000));
    CReadBack disk(window.Store());
    // 333 on disk would mean the ending session's settings were written after the restore.
    EXPECT_NE(disk.db.Settings().NoteHeight(), 333) << "the old session's settings went over the restored ones";
}

// On an account without a desktop folder the proposed backup failed with
// "Backup failed, unable to open zip file" and no reason.
TEST(Organising, TheProposedBackupWorksWithoutADesktopFolder)
{
    // Both folders are removed from the test's home, so the proposal has to use the home folder
    // itself.
    const std::string home = std::getenv("HOME");
    fs::remove_all(home + "/Desktop");
    fs::remove_all(home + "/Documents");
    CWindowFixture window;
    window.AddStoreNote("Kept");
    window.Open();
    std::string archive;
    std::chrono::milliseconds gap{};
    CFillDialog<CDlgBackup> backup([&](CDlgBackup& dialog) {
        archive = std::string(dialog.PathEdit()->GetValue().utf8_str());
        // The proposed archive lies directly in the home folder with the expected prefix.
        EXPECT_EQ(archive.rfind(home + "/Quillnote_", 0), 0u) << archive;
        dialog.Show();
        ClickButton(dialog, wxID_OK);
        RunUntilClosed(dialog, gap);
    });
    CExpectMessageHolding succeeded("Message", {"Backup succeeded!"});
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_BACKUP)), backup, succeeded);
    EXPECT_TRUE(fs::is_regular_file(archive)) << archive;
    // Removed because it lies in the home folder, not in a temporary folder the fixture cleans.
    fs::remove(archive);
}

// A restore from an archive that cannot be opened leaves the database as it was and names the
// cause; answering No to the warning ends the command before any file is asked for.
TEST(Organising, RestoringACorruptArchiveChangesNothingAndSaysWhy)
{
    CWindowFixture window;
    window.AddStoreNote("Stays");
    window.Open();
    // The database file's text before the attempt, compared after it.
    const std::string before = window.DatabaseText();
    CTempDir source;
    const std::string bad = source / "Quillnote_bad.zip";
    // The file's content is not a valid archive.
    WriteBytes(bad, "PK\x03\x04 this is no archive at all");
    Ctx().chooseFiles = [&](const CFileChoice&) { return std::vector<std::string>{bad}; };
    std::chrono::milliseconds gap{};
    CExpectMessageHolding warning("Warning Message", {"Continue with the restore?"}, wxID_YES);
    // The restore's progress dialog is run until it closes itself after failing.
    CFillDialog<CDlgRestoreNotes> restore([&](CDlgRestoreNotes& dialog) { (void)RunUntilClosed(dialog, gap); });
    CExpectMessageHolding corrupt("Message", {"Unable to open backup file", "Zip file may be corrupt"});
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_RESTORE)), warning, restore, corrupt);
    Ctx().chooseFiles = {};

    // The database file is unchanged, byte for byte.
    EXPECT_EQ(window.DatabaseText(), before);
    // The views are emptied for the restore, so the loop runs until the note is listed and loaded
    // again.
    EXPECT_TRUE(PumpUntil([] { return SidebarTitles() == "Stays" && ShownNoteLoaded(); })) << "shown again";

    // Answering No to the warning asks for no file at all.
    Ctx().chooseFiles = [](const CFileChoice&) -> std::vector<std::string> {
        // Reaching the file chooser after No fails the test.
        ADD_FAILURE() << "no file is asked for";
        return {};
    };
    CExpectMessageHolding no("Warning Message", {"Continue with the restore?"}, wxID_NO);
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_RESTORE)), no);
    Ctx().chooseFiles = {};
}

// Options: range checks keep Save from storing, the chosen colour scheme shows at once, values
// survive a restart, and the startup entry follows its check box.
TEST(Organising, OptionsAreSavedReadBackAfterARestartAndTheSchemeShowsAtOnce)
{
    CWindowFixture window;
    window.AddStoreNote("Note");
    window.Open();
    // No startup entry exists before, so its creation below comes from the dialog.
    ASSERT_FALSE(StartupLinkExists());

    CFillDialog<CDialogOptions> options([](CDialogOptions& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Quillnote Options");
        auto text = [&dialog](int id) { return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id)); };
        auto box = [&dialog](int id) { return dynamic_cast<wxCheckBox*>(dialog.FindWindow(id)); };
        auto choice = [&dialog](int id) { return dynamic_cast<wxChoice*>(dialog.FindWindow(id)); };
        // The defaults of a new store: the Fall scheme, note height 140, font size 10.
        EXPECT_EQ(choice(CDialogOptions::IDC_SCHEME)->GetStringSelection(), "Fall");
        EXPECT_EQ(text(CDialogOptions::IDC_NOTE_HEIGHT)->GetValue(), "140");
        EXPECT_EQ(choice(CDialogOptions::IDC_FONT_SIZE)->GetStringSelection(), "10");
        // Test SMTP needs a server name; blanks are none.
        EXPECT_FALSE(Enabled(dialog, CDialogOptions::IDC_TEST_SMTP));
        text(CDialogOptions::IDC_SMTP_SERVER)->SetValue("  ");
        EXPECT_FALSE(Enabled(dialog, CDialogOptions::IDC_TEST_SMTP));
        text(CDialogOptions::IDC_SMTP_SERVER)->SetValue("mail.example.org");
        EXPECT_TRUE(Enabled(dialog, CDialogOptions::IDC_TEST_SMTP));
        text(CDialogOptions::IDC_SMTP_USER)->SetValue("me@example.org");
        // Out of range: told, and Save stores nothing while it stays so.
        text(CDialogOptions::IDC_NOTE_HEIGHT)->SetValue("30");
        EXPECT_FALSE(dialog.CheckRange(CDialogOptions::IDC_NOTE_HEIGHT));
        ClickButton(dialog, wxID_OK);
        EXPECT_EQ(dialog.GetReturnCode(), 0);
        text(CDialogOptions::IDC_NOTE_HEIGHT)->SetValue("200");
        // An empty width is out of range too and brings the width message, before a valid value is
        // typed.
        text(CDialogOptions::IDC_THUMBNAIL_WIDTH)->SetValue("");
        EXPECT_FALSE(dialog.CheckRange(CDialogOptions::IDC_THUMBNAIL_WIDTH));
        text(CDialogOptions::IDC_THUMBNAIL_WIDTH)->SetValue("300");
        // Unchecking thumbnails disables their width field.
        SetCheck(*box(CDialogOptions::IDC_THUMBNAIL), false);
        EXPECT_FALSE(Enabled(dialog, CDialogOptions::IDC_THUMBNAIL_WIDTH));
        // Index 1 is the Winter scheme, as the restart check shows; index 3 of the font sizes is
        // saved as 14.
        choice(CDialogOptions::IDC_SCHEME)->SetSelection(1);
        choice(CDialogOptions::IDC_FONT_SIZE)->SetSelection(3);
        choice(CDialogOptions::IDC_LINK_TYPE)->SetSelection(0);
        choice(CDialogOptions::IDC_EMAIL_TYPE)->SetSelection(1);
        SetCheck(*box(CDialogOptions::IDC_START_MINIMIZED), true);
        SetCheck(*box(CDialogOptions::IDC_MINIMIZE_ON_CLOSE), false);
        SetCheck(*box(CDialogOptions::IDC_STARTUP), true);
        ClickButton(dialog, wxID_OK);
    });
    CExpectMessageHolding height("Message", {"Please specify a numeric value between 70 and 400."});
    CExpectMessageHolding heightOnSave("Message", {"Please specify a numeric value between 70 and 400."});
    CExpectMessageHolding width("Message", {"Please specify a numeric value between 25 and 800."});
    // Expected order: the dialog, the height message from CheckRange, the one from Save, then the
    // width message.
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_OPTIONS)), options, height, heightOnSave, width);

    // The Winter colours show at once.
    EXPECT_EQ(Ctx().sidebar->GetBackgroundColour(), wxColour(209, 219, 239));
    ASSERT_TRUE(StartupLinkExists());
    const std::string entry = ReadBytes(StartupLinkPath());
    EXPECT_NE(entry.find("Type=Application"), std::string::npos);
    // The startup entry is a desktop entry file that starts the program through a quoted Exec
    // line.
    EXPECT_NE(entry.find("Exec=\""), std::string::npos) << entry;

    // Closed before the read-back, so the settings on disk are the ones the session saved.
    window.Close();
    {
        CReadBack disk(window.Store());
        const CSettings& s = disk.db.Settings();
        EXPECT_EQ(s.NoteHeight(), 200);
        EXPECT_EQ(s.FontSize(), 14);
        EXPECT_EQ(s.CreateThumbnail(), 0);
        EXPECT_EQ(s.NoteLinkType(), 0);
        EXPECT_EQ(s.NoteEmailType(), 1);
        EXPECT_EQ(s.StartMinimized(), 1);
        EXPECT_EQ(s.MinimizeOnClose(), 0);
        EXPECT_EQ(s.SmtpServer(), "mail.example.org");
        EXPECT_EQ(s.SmtpUser(), "me@example.org");
        // Colours are stored as red in the low byte, green in the next and blue in bits 16 to 23:
        // 209 | 219 << 8 | 239 << 16 is the wxColour(209, 219, 239) the sidebar shows.
        EXPECT_EQ(s.ColorListBoxTitle(), 149u | (161u << 8) | (200u << 16));
        EXPECT_EQ(s.ColorNoteTitleBackground(), 209u | (219u << 8) | (239u << 16));
    }
    // After a restart the dialog shows what was saved; unchecking removes the entry.
    window.Open();
    CFillDialog<CDialogOptions> again([](CDialogOptions& dialog) {
        auto box = [&dialog](int id) { return dynamic_cast<wxCheckBox*>(dialog.FindWindow(id)); };
        EXPECT_EQ(dynamic_cast<wxChoice*>(dialog.FindWindow(CDialogOptions::IDC_SCHEME))->GetStringSelection(),
                  "Winter");
        EXPECT_TRUE(box(CDialogOptions::IDC_STARTUP)->GetValue());
        EXPECT_TRUE(box(CDialogOptions::IDC_START_MINIMIZED)->GetValue());
        // Unchecking startup removes the entry, as checked after the dialog.
        SetCheck(*box(CDialogOptions::IDC_STARTUP), false);
        SetCheck(*box(CDialogOptions::IDC_START_MINIMIZED), false);
        ClickButton(dialog, wxID_OK);
    });
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_OPTIONS)), again);
    EXPECT_FALSE(StartupLinkExists());
}

// After a change of storage folder the calendar kept the days of the old
// store's reminders, the sidebar its colours, and Options showed the folder
// the store was once left for rather than the one open.
TEST(Organising, AnotherStorageFolderIsRememberedAndItsNotesLoaded)
{
    CWindowFixture other;
    other.AddStoreNote("Elsewhere");
    // The other store has the Winter colours.
    CSettings& otherSettings = other.PreparedStore().Settings();
    // Packed as red, green and blue bytes from low to high: the Winter sidebar colour 209, 219,
    // 239.
    otherSettings.SetColorListBoxBackground(209u | (219u << 8) | (239u << 16));
    ASSERT_TRUE(other.PreparedStore().WriteSettings());
    CWindowFixture window;
    const long long reminded = window.AddStoreNote("Here");
    // A reminder here two days from now (never missed while the test runs);
    // none in the other store.
    const time_t later = window.PreparedStore().Clock().Now() + 2 * 86400;
    struct tm day {};
    localtime_r(&later, &day);
    day.tm_hour = 12;
    day.tm_min = day.tm_sec = 0;
    // tm_isdst of -1 lets mktime decide whether daylight saving applies on that day.
    day.tm_isdst = -1;
    const int remindedDay = day.tm_mday;
    auto alarm = std::make_unique<CAlarmRecord>();
    alarm->m_noteId = reminded;
    alarm->m_eventType = CAlarmRecord::EventOneTime;
    alarm->m_oneTime = mktime(&day);
    alarm->m_notify = CAlarmRecord::NotifyPopup;
    ASSERT_TRUE(window.PreparedAlarms().InsertAlarm(std::move(alarm)));
    ASSERT_TRUE(window.PreparedAlarms().SaveAlarms());
    window.Open();
    // The calendar shows the reminder's month.
    Ctx().calendar->SetDate(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day.tm_mday),
                                       static_cast<wxDateTime::Month>(day.tm_mon), day.tm_year + 1900));
    dynamic_cast<CCal*>(Ctx().calendar)->RefreshDayStates();
    const std::string otherStore = other.Store();
    other.AddStoreNote("Elsewhere too"); // written to the files now
    // A day with a reminder is drawn in bold on the calendar.
    auto remindedDayIsBold = [remindedDay] {
        const wxCalendarDateAttr* attr = Ctx().calendar->GetAttr(static_cast<size_t>(remindedDay));
        return attr && attr->HasFont() && attr->GetFont().GetWeight() == wxFONTWEIGHT_BOLD;
    };
    ASSERT_TRUE(remindedDayIsBold());
    // Kept to check that switching back brings back this store's colour.
    const wxColour ownColour = Ctx().sidebar->GetBackgroundColour();

    auto switchTo = [&window](const std::string& from, const std::string& to) {
        // The chooser checks the folder it starts from and returns the target. It captures
        // switchTo's parameters by reference, so it is cleared before switchTo returns.
        Ctx().chooseFolder = [&](const std::string& start) {
            EXPECT_EQ(start, from) << "Options shows the folder open";
            return std::optional<std::string>(to);
        };
        CFillDialog<CDialogOptions> options([from](CDialogOptions& dialog) {
            // Options shows the folder currently open before Browse changes it.
            EXPECT_EQ(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDialogOptions::IDC_NOTE_PATH))->GetValue(),
                      wxString::FromUTF8(from));
            ClickButton(dialog, CDialogOptions::IDC_BROWSE_PATH);
            ClickButton(dialog, wxID_OK);
        });
        wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_OPTIONS)), options);
        Ctx().chooseFolder = {};
    };
    switchTo(window.Store(), otherStore);

    EXPECT_EQ(Ctx().database.StorageFolder(), otherStore);
    EXPECT_TRUE(PumpUntil([] { return SidebarTitles() == "Elsewhere|Elsewhere too" && ShownNoteLoaded(); }))
        << SidebarTitles();
    EXPECT_FALSE(remindedDayIsBold()) << "the old store's reminder day";
    EXPECT_EQ(Ctx().sidebar->GetBackgroundColour(), wxColour(209, 219, 239));
    const std::string config = std::string(std::getenv("XDG_CONFIG_HOME")) + "/quillnote/config.ini";
    // The file is searched both decoded from UTF-16 and as raw bytes, so the check holds in either
    // encoding.
    const std::string text = DecodeUtf16File(ReadBytes(config)) + ReadBytes(config);
    EXPECT_NE(text.find("NotePath=" + otherStore), std::string::npos) << text;
    {
        // The first store's own settings remember the folder it was left for.
        CReadBack before(window.Store());
        EXPECT_EQ(before.db.Settings().NotePath(), otherStore);
    }

    // And back: the first store remembers the other one, but it is open.
    switchTo(otherStore, window.Store());
    EXPECT_TRUE(PumpUntil([] { return SidebarTitles() == "Here" && ShownNoteLoaded(); })) << SidebarTitles();
    EXPECT_TRUE(remindedDayIsBold());
    EXPECT_EQ(Ctx().sidebar->GetBackgroundColour(), ownColour);
    // After switching back, Options shows the first store's folder rather than the remembered one.
    CFillDialog<CDialogOptions> look([&window](CDialogOptions& dialog) {
        EXPECT_EQ(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDialogOptions::IDC_NOTE_PATH))->GetValue(),
                  wxString::FromUTF8(window.Store()));
        ClickButton(dialog, wxID_CANCEL);
    });
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_OPTIONS)), look);
    // Removed so that the remembered folder does not reach later tests.
    fs::remove(config);
}

// The SMTP test sends one mail without stalling the window, refuses a too-short user name, reports
// its result, and stores no setting.
TEST(Organising, SmtpTestRunsOffTheWindowsThreadAndReportsItsOutcome)
{
    CSmtpTestServer server("capture");
    CWindowFixture window;
    window.Open();
    std::chrono::milliseconds gap{};
    CFillDialog<CDialogOptions> options([&](CDialogOptions& dialog) {
        auto text = [&dialog](int id) { return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id)); };
        text(CDialogOptions::IDC_SMTP_SERVER)->SetValue(server.Address());
        // "ab" is refused with the shortName error, so no mail reaches the server.
        text(CDialogOptions::IDC_SMTP_USER)->SetValue("ab");
        ClickButton(dialog, CDialogOptions::IDC_TEST_SMTP);
        EXPECT_TRUE(server.Mails().empty());
        text(CDialogOptions::IDC_SMTP_USER)->SetValue("tester@example.org");
        ClickButton(dialog, CDialogOptions::IDC_TEST_SMTP);
        // While waiting for the mail, the longest stall of the event loop is measured.
        EXPECT_TRUE(PumpWatchingGaps([&] { return server.Mails().size() == 1; }, gap));
        PumpFor(500); // the outcome's message arrives through the event loop
        ClickButton(dialog, wxID_CANCEL);
    });
    CExpectMessageHolding shortName("Error", {"Please provide SMTP user name"});
    CExpectMessageHolding sent("Message", {"Test message sent"});
    // Expected order: the options, the user name error, then the success message.
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_OPTIONS)), options, shortName, sent);
    EXPECT_LT(gap.count(), 1000);
    ASSERT_EQ(server.Mails().size(), 1u);
    EXPECT_NE(ReadBytes(server.Mails()[0]).find("Quillnote - SMTP Test Email"), std::string::npos);
    CReadBack disk(window.Store());
    // The dialog was cancelled, so the server typed for the test is not saved.
    EXPECT_EQ(disk.db.Settings().SmtpServer(), "") << "the test changes no setting";
}

// A test of a server that never answered went on after the window had gone,
// for its whole timeout (30 seconds) and then showed its error over whatever
// came next; the program's end waited for it.
TEST(Organising, AnSmtpTestStillWaitingEndsWithTheWindowAndSaysNothing)
{
    CSilentServer silent;
    CWindowFixture window;
    window.Open();
    CFillDialog<CDialogOptions> options([&](CDialogOptions& dialog) {
        auto text = [&dialog](int id) { return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id)); };
        text(CDialogOptions::IDC_SMTP_SERVER)->SetValue(silent.Address());
        text(CDialogOptions::IDC_SMTP_USER)->SetValue("tester@example.org");
        ClickButton(dialog, CDialogOptions::IDC_TEST_SMTP);
        ClickButton(dialog, wxID_CANCEL);
    });
    wxTEST_DIALOG(ASSERT_TRUE(window.frame->Commands().Run(ID_OPTIONS)), options);
    // After 500 ms the connection is still open: the test is waiting for the server.
    EXPECT_FALSE(silent.ClientLeftWithin(std::chrono::milliseconds(500))) << "the test waits for the server";
    const auto closing = std::chrono::steady_clock::now();
    window.Close();
    // The close returns within 10 seconds, well under the test's timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(10));
    // Closing the window ends the connection within 5 seconds, and no message is expected.
    EXPECT_TRUE(silent.ClientLeftWithin(std::chrono::seconds(5))) << "the test still waits for the server";
}
