// The note database in memory: sorting, look-ups, tags and tabs, counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/IniFile.h"
#include "tests/store/StoreTestKit.h"

namespace {

// The neighbour-swapping sort the program has always used, written out pass
// by pass, as the reference GetSortedNotes must agree with.
bool SwapNeighbours(int order, const CNoteRecord& a, const CNoteRecord& b)
{
    // Each case answers whether a should move behind b. The comparisons are strict, so equal keys
    // never swap, and notes with equal keys keep their list order.
    switch (order) {
    // A larger m_priority value moves back, so priority 1 comes first.
    case 1: return a.m_priority > b.m_priority;
    case 2:
        // A note without an active reminder moves behind a neighbour that has one, and never swaps
        // with another note without one.
        if (!a.m_alarmActive)
            return b.m_alarmActive;
        // m_alarm is only read here, where both notes have an active reminder; earlier display
        // times come first.
        return b.m_alarmActive && a.m_alarm->m_displayTime > b.m_alarm->m_displayTime;
    // An earlier m_modified moves back, so the latest change comes first; order 4 is the reverse.
    case 3: return a.m_modified < b.m_modified;
    case 4: return a.m_modified > b.m_modified;
    // Smaller ids move back, so order 5 gives the largest id first and order 6 the smallest.
    case 5: return a.m_noteId < b.m_noteId;
    case 6: return a.m_noteId > b.m_noteId;
    // Order 0 and any unknown order swap nothing, which leaves the list in insertion order.
    default: return false;
    }
}

// Takes the live notes in list order and runs n passes of neighbour swaps. Pass k stops k places
// early because the largest k items have already sunk to the end. An empty store gives an empty
// list.
std::vector<NoteId> BubbleSorted(const CNoteDatabase& db, int order)
{
    // These are pointers into db.Notes(), so the store must not change until the ids are copied
    // out.
    std::vector<const CNoteRecord*> list;
    for (const CNoteRecord& n : db.Notes())
        if (!n.m_deleted)
            list.push_back(&n);
    const size_t n = list.size();
    if (order != 0)
        for (size_t k = 0; k < n; ++k)
            for (size_t i = 0; i + 1 < n - k; ++i)
                if (SwapNeighbours(order, *list[i], *list[i + 1]))
                    std::swap(list[i], list[i + 1]);
    std::vector<NoteId> ids;
    for (const CNoteRecord* r : list)
        ids.push_back(r->m_noteId);
    return ids;
}

// Adds a note to the store's list with the fields the sorts look at.
const CNoteRecord& AddNote(CTestStore& t, NoteId id, uint8_t priority, int64_t modified, bool deleted = false)
{
    // The returned reference relies on AppendNote putting the record at the end of Notes().
    t.db->AppendNote(MakeNote(id, "n" + std::to_string(id), priority, modified, deleted));
    return t.db->Notes().back();
}

// An inactive reminder keeps its display time but has no due time. The sorts treat such a note as
// one without a reminder.
void GiveReminder(CTestStore& t, const CNoteRecord& note, int64_t displayTime, bool active = true)
{
    t.db->SetNoteAlarm(note, CAlarmRecord::EventOneTime, &t.alarms.Add(note.m_noteId, displayTime, active));
}

} // namespace

// The table gives the live notes equal priorities, equal change times and equal display times.
// This shows that ties keep insertion order and that the deleted note 12 is never listed. For
// example, with priority the live priorities 10:3, 11:5, 13:3, 14:1, 15:5, 16:3, 17:2 give 14, 17,
// then 10, 13, 16, then 11, 15.
TEST(StoreOperations, EachSortOrderGivesTheNeighbourSwappingOrder)
{
    CTestStore t;
    // id, priority, modified, reminder display time (0: none), deleted
    struct Row {
        NoteId id;
        uint8_t priority;
        int64_t modified, due;
        bool deleted;
    } rows[] = {
        {10, 3, 500, 0, false},  {11, 5, 700, 900, false}, {12, 1, 500, 0, true},    {13, 3, 700, 300, false},
        {14, 1, 100, 300, false}, {15, 5, 500, 0, false},  {16, 3, 100, 1200, false}, {17, 2, 700, 0, false},
    };
    for (const Row& r : rows) {
        const CNoteRecord& n = AddNote(t, r.id, r.priority, r.modified, r.deleted);
        // A due time of 0 stands for a note without a reminder.
        if (r.due)
            GiveReminder(t, n, r.due);
    }
    struct Case {
        int order;
        std::vector<NoteId> ids;
    } cases[] = {
        {SortInsertion, {10, 11, 13, 14, 15, 16, 17}},
        {SortPriority, {14, 17, 10, 13, 16, 11, 15}},       // Critical first, ties in insertion order
        {SortDueDate, {13, 14, 11, 16, 10, 15, 17}},        // reminders by display time, then the rest
        {SortModifiedLatest, {11, 13, 17, 10, 15, 14, 16}}, // equal times keep insertion order
        {SortModifiedOldest, {14, 16, 10, 15, 11, 13, 17}},
        {SortCreatedLatest, {17, 16, 15, 14, 13, 11, 10}},
        {SortCreatedOldest, {10, 11, 13, 14, 15, 16, 17}},
        {7, {10, 11, 13, 14, 15, 16, 17}}, // an unknown order swaps nothing
        {-1, {10, 11, 13, 14, 15, 16, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        EXPECT_EQ(IdsOf(t.db->GetSortedNotes(c.order)), c.ids);
        // The reference is checked against the same table, so the expected lists and the reference
        // sort cannot drift apart.
        EXPECT_EQ(BubbleSorted(*t.db, c.order), c.ids);
    }
}

TEST(StoreOperations, SortingAgreesWithTheNeighbourSwappingSortOnRandomNotes)
{
    // Fixed seeds make each run build the same notes, so a failure can be repeated.
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        CTestStore t;
        std::mt19937 rng(seed);
        auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // Ids fall between -20 and 40 across 300 notes, so they repeat and include negatives.
        // About one note in ten is deleted.
        for (int i = 0; i < 300; ++i) {
            // Few distinct values, so that most keys are shared with other notes.
            const CNoteRecord& n =
                AddNote(t, pick(0, 60) - 20, static_cast<uint8_t>(pick(1, 5)), pick(-3, 3), pick(0, 9) == 0);
            // The titles are unique, unlike the ids, so comparing titles shows exactly which
            // record landed where.
            t.db->SetNoteTitle(n, std::to_string(i));
            // About a third of the notes get a reminder, and three in four of those are active.
            if (pick(0, 2) == 0)
                GiveReminder(t, n, pick(-2, 2), pick(0, 3) != 0);
        }
        for (int order = 0; order < kSortOrderCount; ++order) {
            std::vector<std::string> got, want;
            for (const CNoteRecord* n : t.db->GetSortedNotes(order))
                got.push_back(n->m_title);
            // The reference works on ids; map them back through the titles by position.
            std::vector<const CNoteRecord*> live;
            for (const CNoteRecord& n : t.db->Notes())
                if (!n.m_deleted)
                    live.push_back(&n);
            // The reference sorts a permutation of positions with the same swaps as BubbleSorted.
            // This keeps duplicate ids apart.
            std::vector<size_t> index(live.size());
            for (size_t i = 0; i < index.size(); ++i)
                index[i] = i;
            const size_t n = live.size();
            // Order 0 keeps the positions as they are, as in BubbleSorted.
            if (order != 0)
                for (size_t k = 0; k < n; ++k)
                    for (size_t i = 0; i + 1 < n - k; ++i)
                        if (SwapNeighbours(order, *live[index[i]], *live[index[i + 1]]))
                            std::swap(index[i], index[i + 1]);
            for (size_t i : index)
                want.push_back(live[i]->m_title);
            EXPECT_EQ(got, want) << "order " << order;
        }
    }
}

// Reminders without a pending due time do not count. No note sorts ahead, so the list stays 3, 1,
// 2 even though the ids are out of order.
TEST(StoreOperations, DueDateWithoutActiveRemindersKeepsInsertionOrder)
{
    CTestStore t;
    GiveReminder(t, AddNote(t, 3, 3, 1), 50, false); // a reminder with nothing pending
    AddNote(t, 1, 3, 1);
    GiveReminder(t, AddNote(t, 2, 3, 1), 10, false);
    EXPECT_EQ(IdsOf(t.db->GetSortedNotes(SortDueDate)), (std::vector<NoteId>{3, 1, 2}));
}

TEST(StoreOperations, FindNoteByUrlNeverReturnsADeletedNote)
{
    CTestStore t;
    ASSERT_TRUE(t.Load());
    // The URL is built from a file name alone, before any record with that name exists.
    const std::string url = t.db->NoteUrl("5.htm");
    auto gone = MakeNote(5, "gone", 3, 0, true);
    t.db->AppendNote(std::move(gone));
    // The only record named 5.htm is deleted, so the look-up finds nothing.
    EXPECT_EQ(t.db->FindNoteByUrl(url), nullptr);
    auto live = MakeNote(6, "live");
    // A live record that shares the deleted record's file name is found; the deleted record is
    // passed over.
    live->m_fileName = "5.htm"; // two records naming one file
    const CNoteRecord* liveRecord = live.get();
    t.db->AppendNote(std::move(live));
    EXPECT_EQ(t.db->FindNoteByUrl(url), liveRecord);
    std::string upper = url;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // The look-up compares URLs with case, so an uppercased URL matches no note.
    EXPECT_EQ(t.db->FindNoteByUrl(upper), nullptr) << "URLs compare with case";
    // Look-up by id, unlike look-up by URL, also returns deleted records.
    EXPECT_EQ(t.db->FindNoteById(5)->m_title, "gone") << "by id, deleted notes are found";
}

TEST(StoreOperations, FindNoteByUrlMatchesTheUrlTheEngineReports)
{
    CTestStore t;
    ASSERT_TRUE(t.Load());
    auto odd = MakeNote(7, "recovered");
    // The name holds spaces, '#', '%' and non-ASCII bytes, all of which must be escaped in a URL.
    odd->m_fileName = "old note #2 \xC3\xA9t\xC3\xA9 100%.htm"; // any name the database file may hold
    const CNoteRecord* oddRecord = odd.get();
    t.db->AppendNote(std::move(odd));
    t.db->AppendNote(MakeNote(8, "plain"));
    const std::string url = t.db->NoteUrl(*oddRecord);
    // NoteUrl percent-encodes the file name byte by byte. Space becomes %20, '#' becomes %23 and
    // '%' becomes %25.
    EXPECT_NE(url.find("old%20note%20%232%20%C3%A9t%C3%A9%20100%25.htm"), std::string::npos) << url;
    EXPECT_EQ(t.db->FindNoteByUrl(url), oddRecord);
    EXPECT_EQ(t.db->FindNoteByUrl(t.db->NoteUrl("8.htm"))->m_noteId, 8);
    // Only the whole URL matches. A truncated or lengthened URL, a fragment, another folder, a
    // bare file name or an empty string all give nullptr.
    for (const std::string& miss : {url.substr(0, url.size() - 1), url + "l", t.db->NoteUrl("8.htm#top"),
                                    std::string("file:///elsewhere/html/8.htm"), std::string("8.htm"), std::string()})
        EXPECT_EQ(t.db->FindNoteByUrl(miss), nullptr) << miss;
}

TEST(StoreOperations, UnlinkingHandsTheNoteToTheCaller)
{
    CTestStore t;
    t.db->ParseNoteLine("a,1.htm,100 ,1  ,1,1,0  ,0  ,0  ,00-00-00-00-00,3 ,0 ");
    t.db->ParseNoteLine("b,2.htm,100 ,0  ,2,2,0  ,0  ,1  ,00-00-00-00-00,3 ,0 ");
    // Of the two parsed lines, note a turns out to be the deleted one: after unlinking id 1 the
    // deleted count drops to 0.
    ASSERT_EQ(t.db->DeletedCount(), 1);
    ASSERT_EQ(t.db->TotalCount(), 1);
    t.db->ShowCounts(4);
    // UnlinkNote removes the record from the list and hands ownership to the caller.
    std::unique_ptr<CNoteRecord> taken = t.db->UnlinkNote(1);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->m_title, "a");
    EXPECT_EQ(t.db->Notes().size(), 1u);
    EXPECT_EQ(t.db->DeletedCount(), 0);
    // Unlinking refreshes the deleted pane, padded to four digits. The tab pane keeps the 4 last
    // passed to ShowCounts.
    EXPECT_EQ(t.panes.texts[3], "deleted: 0000");
    EXPECT_EQ(t.panes.texts[2], "tab: 0004");
    // An id that is not in the list gives nullptr.
    EXPECT_EQ(t.db->UnlinkNote(99), nullptr);
}

TEST(StoreOperations, ShowCountsLeavesTheTabPaneAloneForANegativeCount)
{
    CTestStore t;
    t.UseFixture("basic"); // six live notes, two deleted
    ASSERT_TRUE(t.Load());
    // Pane 1 shows the total, pane 2 the tab count and pane 3 the deleted count, each zero-padded
    // to four digits.
    t.db->ShowCounts(3);
    EXPECT_EQ(t.panes.texts, (std::map<int, std::string>{{1, "total: 0006"}, {2, "tab: 0003"}, {3, "deleted: 0002"}}));
    // Each parsed line is a live note with a new id, so the total climbs one at a time up to
    // 12345.
    for (NoteId id = 1; t.db->TotalCount() < 12345; ++id) { // more than four digits
        const std::string n = std::to_string(id);
        t.db->ParseNoteLine("n," + n + ".htm,100 ,0  ," + n + ",1,0  ,0  ,1  ,00-00-00-00-00,3 ,0 ");
    }
    // Four digits is a minimum width, so 12345 is shown in full. A negative tab count leaves both
    // pane 2 and TabNoteCount at their last value, 3.
    t.db->ShowCounts(-1);
    EXPECT_EQ(t.panes.texts, (std::map<int, std::string>{{1, "total: 12345"}, {2, "tab: 0003"}, {3, "deleted: 0002"}}));
    EXPECT_EQ(t.db->TabNoteCount(), 3);
}

TEST(StoreOperations, RemoveTagEverywhereWritesOnlyWhatChanged)
{
    struct Case {
        const char* what;
        int32_t tagId;
        bool plantOnDeletedNote; // give the deleted note "Old draft" the identifier first
        bool tabsWritten, databaseWritten;
    } cases[] = {
        {"an identifier nobody carries", 55, false, false, false},
        {"identifier 0", 0, false, false, false},
        {"carried by a tab and notes", 12, false, true, true},
        {"carried by a deleted note only", 50, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore t;
        t.UseFixture("basic");
        ASSERT_TRUE(t.Load());
        // Writing the identifier into the last of the five slots of the deleted note shows that
        // deleted notes are searched too.
        if (c.plantOnDeletedNote) {
            const CNoteRecord& draft = *t.db->FindNoteById(1214000000);
            TagSlots tags = draft.m_tagIds;
            tags[4] = c.tagId;
            t.db->SetNoteTags(draft, tags);
        }
        // The write counts are taken before the call, so only writes made by RemoveTagEverywhere
        // are compared.
        const int iniWrites = t.fs.WritesTo(t.IniPath()), dbWrites = t.fs.WritesTo(t.DbPath());
        // The call succeeds even when no record carries the identifier and nothing is written.
        ASSERT_TRUE(t.db->RemoveTagEverywhere(c.tagId));
        EXPECT_EQ(t.fs.WritesTo(t.IniPath()) > iniWrites, c.tabsWritten);
        EXPECT_EQ(t.fs.WritesTo(t.DbPath()) > dbWrites, c.databaseWritten);
        // Empty slots hold 0, so with identifier 0 the checks below would always fail; that case
        // only checks that nothing was written.
        if (c.tagId == 0)
            continue;
        for (const CNoteRecord& n : t.db->Notes())
            EXPECT_FALSE(n.HasTag(c.tagId)) << n.m_title;
        for (const CTabRecord& tab : t.db->Tabs())
            EXPECT_EQ(std::count(tab.m_tagIds.begin(), tab.m_tagIds.end(), c.tagId), 0);
    }
    // Slots are cleared where they stand; the others do not move up.
    CTestStore t;
    t.UseFixture("basic");
    ASSERT_TRUE(t.Load());
    ASSERT_TRUE(t.db->RemoveTagEverywhere(7));
    // The note's slot for 7 is set to 0 while 12 stays in the second slot.
    EXPECT_EQ(t.db->FindNoteById(1214800000)->m_tagIds, (TagSlots{0, 12, 0, 0, 0}));
    EXPECT_EQ(t.db->Tabs().Find("Work")->m_tagIds, (TagSlots{12, 0, 0, 0, 0}));
    // Only the references to the tag are cleared; the tag list keeps the tag.
    EXPECT_NE(t.db->Tags().Find(7), nullptr) << "the tag itself stays";
}

TEST(StoreOperations, DeleteTabRemovesOnlyTheTagOfTheSameName)
{
    CTestStore t;
    t.UseFixture("basic"); // tab Work carries the tags Work (12) and Ideas (7)
    ASSERT_TRUE(t.Load());
    ASSERT_TRUE(t.db->DeleteTab("Work"));
    EXPECT_EQ(t.db->Tabs().Find("Work"), nullptr);
    // DeleteTab removes the tag whose name equals the tab's name (Work, 12). Ideas (7), which the
    // tab also carries, stays.
    EXPECT_EQ(t.db->Tags().Find(12), nullptr);
    ASSERT_NE(t.db->Tags().Find(7), nullptr);
    // Tag 12 is cleared from every note, and the remaining slots keep their places.
    EXPECT_EQ(t.db->FindNoteById(1214800000)->m_tagIds, (TagSlots{7, 0, 0, 0, 0}));
    EXPECT_EQ(t.db->FindNoteById(1214700000)->m_tagIds, (TagSlots{0, 0, 0, 0, 0}));

    // What the files hold after a fresh start.
    ASSERT_TRUE(t.Reopen().Load());
    // After a reload, only what DeleteTab wrote to the files is left.
    ASSERT_EQ(t.db->Tabs().size(), 1u);
    EXPECT_EQ(t.db->Tabs()[0].m_name, "Home");
    std::vector<std::string> tagNames;
    for (const CTagRecord& tag : t.db->Tags())
        tagNames.push_back(tag.m_name);
    EXPECT_EQ(tagNames, (std::vector<std::string>{"Home", "Ideas"}));
    EXPECT_EQ(t.db->FindNoteById(1214800000)->m_tagIds, (TagSlots{7, 0, 0, 0, 0}));
}

TEST(StoreOperations, DeleteTabOfAnUnknownNameChangesNothing)
{
    // Tab names match with case, so "work" finds no tab. An empty name finds none either.
    for (const char* name : {"work", "Nope", ""}) {
        SCOPED_TRACE(name);
        CTestStore t;
        t.UseFixture("basic");
        ASSERT_TRUE(t.Load());
        const int writes = t.fs.TotalWrites();
        // With no matching tab the call writes nothing and still returns true.
        EXPECT_TRUE(t.db->DeleteTab(name)) << "nothing to write is no failure";
        EXPECT_EQ(t.db->Tabs().size(), 2u);
        EXPECT_EQ(t.fs.TotalWrites(), writes);
    }
}

TEST(StoreOperations, DeleteTabWithoutATagOfItsNameKeepsEveryTag)
{
    CTestStore t;
    t.UseFixture("basic");
    ASSERT_TRUE(t.Load());
    // Work carries the tags Work (12) and Ideas (7), neither named Projects.
    t.db->Tabs().Rename(*t.db->Tabs().Find("Work"), "Projects");
    // After the rename no tag bears the tab's name, so all three tags and the notes' slots stay as
    // they were.
    ASSERT_TRUE(t.db->DeleteTab("Projects"));
    EXPECT_EQ(t.db->Tags().size(), 3u);
    EXPECT_EQ(t.db->FindNoteById(1214700000)->m_tagIds, (TagSlots{12, 0, 0, 0, 0}));
}

TEST(StoreOperations, RenameAndTakeTags)
{
    CTestStore t;
    t.UseFixture("basic");
    ASSERT_TRUE(t.Load());
    int writes = t.fs.WritesTo(t.IniPath());
    // RenameTag needs the name and the identifier to belong to the same tag. Home is tag 3, not
    // 12, so nothing is renamed or written.
    EXPECT_TRUE(t.db->RenameTag("home", 12, "Nope")); // the name belongs to another identifier
    EXPECT_EQ(t.fs.WritesTo(t.IniPath()), writes);
    // The name is matched without case, so "IDEAS" finds Ideas.
    ASSERT_TRUE(t.db->RenameTag("IDEAS", 7, "Thoughts"));
    EXPECT_EQ(t.db->Tags().Find(7)->m_name, "Thoughts");
    // The rename is written to the settings file at once, with the entry holding the name, a comma
    // and the identifier.
    EXPECT_EQ(CIniFile(t.IniPath(), DefaultFileSystem()).GetString("tags", "tag_001"), "Thoughts,7");

    // Take removes the tag from the list and hands it to the caller. A second Take of the same
    // identifier finds nothing.
    std::unique_ptr<CTagRecord> taken = t.db->Tags().Take(3);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->m_name, "Home");
    EXPECT_EQ(t.db->Tags().Find(3), nullptr);
    EXPECT_EQ(t.db->Tags().Take(3), nullptr);
}

TEST(StoreOperations, EachTabShowsItsNotesInItsOrder)
{
    CTestStore t;
    t.UseFixture("basic"); // All Notes sorts by creation, latest first; Search by due date
    ASSERT_TRUE(t.Load());
    // Marking a deleted note as a search hit does not make it appear in the Search tab.
    t.db->MarkSearchHit(*t.db->FindNoteById(1214700000));
    t.db->MarkSearchHit(*t.db->FindNoteById(1214567890));
    t.db->MarkSearchHit(*t.db->FindNoteById(1214000000)); // deleted: never shown
    struct Case {
        const char* what;
        TabKind kind;
        const char* tab;
        std::vector<NoteId> ids;
    } cases[] = {
        {"All Notes", TabKind::AllNotes, nullptr,
         {1215100000, 1214900000, 1214800000, 1214700000, 1214600000, 1214567890}},
        {"Search", TabKind::Search, nullptr, {1214567890, 1214700000}},
        {"Work: tags 12 and 7, latest change first", TabKind::User, "Work", {1214800000, 1214600000, 1214700000}},
        {"Home: tag 3, by priority", TabKind::User, "Home", {1214600000, 1214567890}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The built-in tabs are asked for with a null tab record; a user tab is found by its name.
        EXPECT_EQ(IdsOf(t.db->GetTabNotes(c.kind, c.tab ? t.db->Tabs().Find(c.tab) : nullptr)), c.ids);
    }
}

TEST(StoreOperations, ATabListIsReorderedByTheListGiven)
{
    // The Tab Management dialog hands over its list box's order; tabs it does
    // not hold keep their order behind those it does.
    struct Case {
        const char* what;
        std::vector<int> order; // indexes into the tabs A, B, C, D as added
        std::string expected;
    } cases[] = {
        {"the whole list, moved", {1, 0, 2, 3}, "BACD"},
        {"part of the list", {3, 1}, "DBAC"},
        {"nothing", {}, "ABCD"},
        {"a tab named twice counts once", {2, 2, 0}, "CABD"},
    };
    // A user tab shows notes that carry any of its tags, so a note with both 12 and 7 appears
    // once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh list of A, B, C, D.
        CTabList tabs;
        std::vector<const CTabRecord*> added;
        for (const char* name : {"A", "B", "C", "D"})
            added.push_back(&tabs.Add(name, {}));
        std::vector<const CTabRecord*> order;
        for (int i : c.order)
            order.push_back(added[static_cast<size_t>(i)]);
        // Tabs named in the list come first in the list's order, a repeat being skipped. The
        // others follow in their old order; for example, {3, 1} gives D, B, then A, C.
        tabs.Reorder(order);
        std::string names;
        for (const CTabRecord& tab : tabs)
            names += tab.m_name;
        EXPECT_EQ(names, c.expected);
        // Reorder moves the records themselves, so pointers taken before the call still point at
        // the same tabs.
        EXPECT_EQ(&tabs[0], order.empty() ? added[0] : order[0]) << "records keep their addresses";
    }
}

TEST(StoreOperations, ANewTagNeverTakesAnIdentifierTheListHasHeld)
{
    CTagList tags;
    // An empty list hands out identifier 1 first.
    EXPECT_EQ(tags.Add("First").m_id, 1);
    tags.AddWithId("From the file", 41);
    // AddWithId lifts the next identifier to one past the largest added.
    EXPECT_EQ(tags.NextId(), 42);
    tags.AddWithId("Lower", 5);
    EXPECT_EQ(tags.NextId(), 42) << "a lower identifier leaves the next one where it is";
    // TakeNextId returns 42 and advances the next identifier to 43 without adding a tag.
    const int32_t reserved = tags.TakeNextId();
    EXPECT_EQ(reserved, 42);
    // Replace drops every tag held before, including the one with identifier 1.
    tags.Replace({{"Renamed", 41}, {"Reserved", reserved}});
    EXPECT_EQ(tags.NextId(), 43) << "replacing the list keeps the next identifier";
    EXPECT_EQ(tags.Add("Newest").m_id, 43);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].m_name, "Renamed");
    EXPECT_EQ(tags.Find(1), nullptr) << "a replaced tag is gone";
    // At INT32_MAX the next identifier stays put instead of wrapping around.
    tags.AddWithId("Last possible", INT32_MAX);
    EXPECT_EQ(tags.NextId(), INT32_MAX) << "the next identifier stops at the largest";
    // Clear empties the list and starts identifiers again at 1.
    tags.Clear();
    EXPECT_TRUE(tags.empty());
    EXPECT_EQ(tags.NextId(), 1);
}
