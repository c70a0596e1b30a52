#include <gtest/gtest.h>

#include <map>

#include "store/DeletedNotes.h"
#include "tests/backup/BackupTestKit.h"
#include "tests/store/StoreTestKit.h"

using namespace backup_test;

namespace {

std::string Line(NoteId id, bool deleted, const std::string& fileName = "")
{
    std::string name = fileName.empty() ? std::to_string(id) + ".htm" : fileName;
    return "Note " + std::to_string(id) + "                                 ," + name + " ,100 ," +
           (deleted ? "1" : "0") + "  ," + std::to_string(id) + "," + std::to_string(id) +
           ",0  ,0  ,1  ,00-00-00-00-00,3 ,0 \r\n";
}

const CNoteRecord* Find(const CNoteDatabase& db, NoteId id)
{
    return db.FindNoteById(id);
}

// What the bin's operations change in a record.
struct NoteState {
    NoteId id;
    int deleted, searchHit, alarmActive;
    const CAlarmRecord* alarm;
    bool operator==(const NoteState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const NoteState& n)
{
    return out << "{" << n.id << " deleted " << n.deleted << " hit " << n.searchHit << " alarm "
               << (n.alarm ? "set" : "none") << " active " << n.alarmActive << "}";
}

// The records in their order.
std::vector<NoteState> StateOf(CNoteDatabase& db)
{
    std::vector<NoteState> out;
    for (const CNoteRecord& n : db.Notes())
        out.push_back({n.m_noteId, n.m_deleted, n.m_searchHit, n.m_alarmActive, n.m_alarm});
    return out;
}

} // namespace

TEST(DeletedNotes, DeletingANoteMovesItToTheBinOrChangesNothing)
{
    struct Case {
        const char* what;
        std::string url; // "<id>" stands for the URL of that note's file
        bool writeFails;
        DeleteResult result;
    } cases[] = {
        {"a live note", "1", false, DeleteResult::Deleted},
        {"a note in the bin already", "3", false, DeleteResult::NotLive},
        {"a note the database does not list", "9", false, DeleteResult::NotLive},
        {"a note file of another folder", "file:///elsewhere/html/1.htm", false, DeleteResult::NotLive},
        {"no URL", "", false, DeleteResult::NotLive},
        {"a live note, when the database cannot be rewritten", "1", true, DeleteResult::WriteFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore s;
        WriteFile(s.DbPath(), Utf16Bytes(Line(1, false) + Line(2, false) + Line(3, true)));
        ASSERT_TRUE(s.Load());
        s.db->ShowCounts(2); // the tab shows both live notes
        const std::string before = ReadBytes(s.DbPath());
        const auto panesBefore = s.panes.texts;
        if (c.writeFails)
            s.fs.deniedFolder = s.DbPath();
        const std::string url = c.url.size() == 1 ? s.db->NoteUrl(c.url + ".htm") : c.url;

        EXPECT_EQ(DeleteNote(*s.db, url), c.result);
        const CNoteRecord& note = *Find(*s.db, 1);
        if (c.result == DeleteResult::Deleted) {
            EXPECT_EQ(note.m_deleted, 1);
            EXPECT_EQ(note.m_editable, 0);
            EXPECT_EQ(s.db->TotalCount(), 1);
            EXPECT_EQ(s.db->DeletedCount(), 2);
            EXPECT_EQ(s.db->TabNoteCount(), 1);
            EXPECT_EQ(s.panes.texts, (std::map<int, std::string>{{1, "total: 0001"}, {2, "tab: 0001"},
                                                                 {3, "deleted: 0002"}}));
            s.Reopen();
            ASSERT_TRUE(s.Load());
            EXPECT_EQ(IdsOf(DeletedNotes(*s.db)), (std::vector<NoteId>{1, 3}));
            EXPECT_EQ(IdsOf(s.db->GetSortedNotes(SortInsertion)), std::vector<NoteId>{2});
            continue;
        }
        EXPECT_EQ(note.m_deleted, 0);
        EXPECT_EQ(note.m_editable, 1);
        EXPECT_EQ(Find(*s.db, 3)->m_deleted, 1);
        EXPECT_EQ(s.db->TotalCount(), 2);
        EXPECT_EQ(s.db->DeletedCount(), 1);
        EXPECT_EQ(s.db->TabNoteCount(), 2);
        EXPECT_EQ(s.panes.texts, panesBefore);
        EXPECT_EQ(ReadBytes(s.DbPath()), before);
        if (c.writeFails) {
            EXPECT_EQ(s.db->LastFailure(), s.DbPath() + ": " + CFaultyFileSystem::kInjected);
        }
    }
}

TEST(DeletedNotes, UndeleteListsExactlyTheRestoredNotesUnderSearch)
{
    CTestStore s;
    WriteFile(s.DbPath(), Utf16Bytes(Line(1, false) + Line(2, true) + Line(3, true) + Line(4, true)));
    ASSERT_TRUE(s.Load());
    s.db->MarkSearchHit(*Find(*s.db, 1)); // a hit of an earlier search
    ASSERT_EQ(DeletedNotes(*s.db).size(), 3u);

    CNoteRecord stranger;
    stranger.m_deleted = 1;
    ASSERT_TRUE(UndeleteNotes(*s.db, {Find(*s.db, 2), Find(*s.db, 3), Find(*s.db, 1), &stranger}));
    EXPECT_EQ(s.db->TotalCount(), 3);
    EXPECT_EQ(s.db->DeletedCount(), 1);
    EXPECT_EQ(IdsOf(s.db->GetTabNotes(TabKind::Search)), (std::vector<NoteId>{2, 3}));
    EXPECT_EQ(stranger.m_searchHit, 0);

    s.Reopen();
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(IdsOf(DeletedNotes(*s.db)), std::vector<NoteId>{4});
}

// An undeleted note with a reminder once showed none, and sorted as having
// none, until the program was started again.
TEST(DeletedNotes, AnUndeletedNoteHasItsReminderAtOnce)
{
    CTestStore s;
    std::string line = Line(2, true);
    line.replace(line.size() - 4, 1, "1"); // the reminder flag, the last field
    WriteFile(s.DbPath(), Utf16Bytes(Line(1, false) + line));
    CAlarmRecord& alarm = s.alarms.Add(2, 1800000000);
    ASSERT_TRUE(s.Load());
    ASSERT_EQ(Find(*s.db, 2)->m_hasAlarm, 1);
    ASSERT_EQ(Find(*s.db, 2)->m_alarm, nullptr);

    ASSERT_TRUE(UndeleteNotes(*s.db, {Find(*s.db, 2)}));
    EXPECT_EQ(Find(*s.db, 2)->m_alarm, &alarm);
    EXPECT_EQ(Find(*s.db, 2)->m_alarmActive, 1);
    EXPECT_EQ(IdsOf(s.db->GetSortedNotes(SortDueDate)), (std::vector<NoteId>{2, 1}));
}

TEST(DeletedNotes, PurgeRemovesTheNotesTheirFilesAndBinFilesNoLiveNoteNames)
{
    CTestStore s;
    // Note 1 is live; 2 and 3 are deleted, and only 2 is purged.
    WriteFile(s.DbPath(), Utf16Bytes(Line(1, false) + Line(2, true) + Line(3, true)));
    const std::string html = s.dir / "html";
    WriteFile(html + "/1.htm", NotePage("<img src=\"bin/1_my%20pic.jpg\"><img src=\"bin/1_caf%C3%A9.png\">"
                                        "<a href=\"bin/1_a&amp;b.pdf\">a</a><a href=\"bin/1_sp\r\nlit.doc\">s</a>"));
    for (NoteId id : {2, 3}) {
        WriteFile(html + "/" + std::to_string(id) + ".htm", NotePage("<img src=\"bin/3_only-deleted.jpg\">"));
        WriteFile(html + "/" + std::to_string(id) + ".txt", Utf16Bytes("text"));
    }
    const struct {
        const char* name;
        bool kept;
    } binFiles[] = {
        {"1_my pic.jpg", true}, // named with "%20"
        // Only "%20" was decoded, so pictures whose names carry accents or
        // "&" (escaped in every saved link) were deleted though in use.
        {"1_caf\xC3\xA9.png", true},
        {"1_a&b.pdf", true},
        {"1_split.doc", true}, // the page's lines are read as one
        {"3_only-deleted.jpg", false}, // named by deleted notes only
        {"5_unused.jpg", false},
        {"nounderscore.jpg", true},    // never a note's file
    };
    for (const auto& f : binFiles)
        WriteFile(s.dir / (std::string("html/bin/") + f.name), "data");
    fs::create_directories(s.dir / "html/bin/9_folder");
    ASSERT_TRUE(s.Load());

    ASSERT_TRUE(PurgeNotes(*s.db, {Find(*s.db, 2)}));
    EXPECT_EQ(IdsOf(DeletedNotes(*s.db)), std::vector<NoteId>{3});
    EXPECT_EQ(s.db->DeletedCount(), 1);
    EXPECT_EQ(s.panes.texts[3], "deleted: 0001");
    EXPECT_FALSE(fs::exists(html + "/2.htm"));
    EXPECT_FALSE(fs::exists(html + "/2.txt"));
    EXPECT_TRUE(fs::exists(html + "/3.htm"));
    EXPECT_TRUE(fs::exists(html + "/3.txt"));
    for (const auto& f : binFiles)
        EXPECT_EQ(fs::exists(s.dir / (std::string("html/bin/") + f.name)), f.kept) << f.name;
    EXPECT_TRUE(fs::is_directory(s.dir / "html/bin/9_folder"));

    s.Reopen();
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.db->Notes().size(), 2u);
}

// Purging a deleted note whose database line named the same file as a live
// note deleted the live note's page.
TEST(DeletedNotes, PurgeKeepsAPageThatAnotherNoteStillNames)
{
    CTestStore s;
    WriteFile(s.DbPath(), Utf16Bytes(Line(1, false) + Line(2, true, "1.htm")));
    WriteFile(s.dir / "html/1.htm", NotePage("live"));
    ASSERT_TRUE(s.Load());
    ASSERT_TRUE(PurgeNotes(*s.db, {Find(*s.db, 2)}));
    EXPECT_EQ(ReadBytes(s.dir / "html/1.htm"), NotePage("live"));
    EXPECT_EQ(s.db->Notes().size(), 1u);
}

// Note files were deleted before the database was rewritten: when the
// rewrite failed, the database still listed notes whose files were gone.
TEST(DeletedNotes, PurgeDeletesNoFileWhenTheDatabaseCannotBeRewritten)
{
    CTestStore s;
    WriteFile(s.DbPath(), Utf16Bytes(Line(1, false) + Line(2, true)));
    WriteFile(s.dir / "html/2.htm", NotePage("deleted"));
    WriteFile(s.dir / "html/bin/2_pic.jpg", "picture");
    ASSERT_TRUE(s.Load());
    s.fs.deniedFolder = s.DbPath();
    EXPECT_FALSE(PurgeNotes(*s.db, {Find(*s.db, 2)}));
    EXPECT_TRUE(fs::exists(s.dir / "html/2.htm"));
    EXPECT_TRUE(fs::exists(s.dir / "html/bin/2_pic.jpg"));
}

// Undelete kept its changes in memory when the database could not be
// rewritten (the notes live and counted, the search marks moved), and purge
// had already dropped the records and their count: the next rewrite that
// worked lost those notes and left their files behind.
TEST(DeletedNotes, UndeleteAndPurgeChangeNothingWhenTheDatabaseCannotBeRewritten)
{
    using Operation = bool (*)(CNoteDatabase&, const std::vector<const CNoteRecord*>&);
    struct Case {
        const char* what;
        Operation op;
        // Once the database can be written:
        std::vector<NoteId> notes; // the records, in their order
        std::vector<NoteId> live;
        int32_t deletedCount;
        bool filesRemoved; // the files of notes 2 and 3, and the bin file only they named
    } cases[] = {
        {"undelete", &UndeleteNotes, {2, 1, 3, 4}, {2, 1, 3}, 1, false},
        {"purge",
         [](CNoteDatabase& db, const std::vector<const CNoteRecord*>& notes) { return bool(PurgeNotes(db, notes)); },
         {1, 4}, {1}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore s;
        // Deleted notes before and after the live one, so that the order of the records shows.
        std::string withReminder = Line(2, true);
        withReminder.replace(withReminder.size() - 4, 1, "1"); // the reminder flag, the last field
        WriteFile(s.DbPath(), Utf16Bytes(withReminder + Line(1, false) + Line(3, true) + Line(4, true)));
        for (NoteId id : {2, 3, 4}) {
            WriteFile(s.dir / ("html/" + std::to_string(id) + ".htm"), NotePage("<img src=\"bin/3_pic.jpg\">"));
            WriteFile(s.dir / ("html/" + std::to_string(id) + ".txt"), Utf16Bytes("text"));
        }
        WriteFile(s.dir / "html/bin/3_pic.jpg", "picture");
        s.alarms.Add(2, 1800000000);
        ASSERT_TRUE(s.Load());
        s.db->MarkSearchHit(*s.db->FindNoteById(1)); // a hit of an earlier search
        s.db->ShowCounts(1);
        const std::vector<const CNoteRecord*> chosen = {Find(*s.db, 3), Find(*s.db, 2)};
        const std::vector<NoteState> before = StateOf(*s.db);
        const auto panes = s.panes.texts;
        const std::string bytes = ReadBytes(s.DbPath());

        s.fs.deniedFolder = s.DbPath();
        EXPECT_FALSE(c.op(*s.db, chosen));
        EXPECT_EQ(s.db->LastFailure(), s.DbPath() + ": " + CFaultyFileSystem::kInjected);
        EXPECT_EQ(StateOf(*s.db), before);
        EXPECT_EQ(s.db->TotalCount(), 1);
        EXPECT_EQ(s.db->DeletedCount(), 3);
        EXPECT_EQ(s.db->TabNoteCount(), 1);
        EXPECT_EQ(s.panes.texts, panes);
        EXPECT_EQ(ReadBytes(s.DbPath()), bytes);
        for (const char* file : {"html/2.htm", "html/2.txt", "html/3.htm", "html/3.txt", "html/bin/3_pic.jpg"})
            EXPECT_TRUE(fs::exists(s.dir / file)) << file;

        // The same operation, once the database can be written, does all it should.
        s.fs.deniedFolder.clear();
        ASSERT_TRUE(c.op(*s.db, chosen));
        for (bool reloaded : {false, true}) {
            SCOPED_TRACE(reloaded ? "reloaded" : "in memory");
            if (reloaded) {
                s.Reopen();
                ASSERT_TRUE(s.Load());
            }
            std::vector<NoteId> notes;
            for (const CNoteRecord& n : s.db->Notes())
                notes.push_back(n.m_noteId);
            if (!reloaded) { // a rewrite puts the live notes first
                EXPECT_EQ(notes, c.notes);
            }
            EXPECT_EQ(s.db->Notes().size(), c.notes.size());
            EXPECT_EQ(IdsOf(s.db->GetSortedNotes(SortInsertion)), c.live);
            EXPECT_EQ(IdsOf(DeletedNotes(*s.db)), std::vector<NoteId>{4});
            EXPECT_EQ(s.db->TotalCount(), static_cast<int32_t>(c.live.size()));
            EXPECT_EQ(s.db->DeletedCount(), c.deletedCount);
        }
        EXPECT_EQ(s.db->FindNoteById(2) != nullptr && s.db->FindNoteById(2)->m_alarm != nullptr, !c.filesRemoved)
            << "an undeleted note has its reminder";
        for (const char* file : {"html/2.htm", "html/2.txt", "html/3.htm", "html/3.txt", "html/bin/3_pic.jpg"})
            EXPECT_EQ(fs::exists(s.dir / file), !c.filesRemoved) << file;
        EXPECT_TRUE(fs::exists(s.dir / "html/4.htm"));
    }
}

// A live note's page that could not be read was taken as naming no file:
// the purge deleted that note's pictures and said it had completed.
TEST(DeletedNotes, APurgeThatCannotReadALivePageDeletesNothing)
{
    using Purge = CPurgeResult (*)(CNoteDatabase&, const CNoteRecord*);
    const struct {
        const char* what;
        Purge purge;
    } purges[] = {
        {"the file purge",
         [](CNoteDatabase& db, const CNoteRecord*) { return PurgeBinFiles(db, CollectBinFiles(db)); }},
        {"the note purge", [](CNoteDatabase& db, const CNoteRecord* note) { return PurgeNotes(db, {note}); }},
    };
    const struct {
        const char* what;
        bool folder; // a folder in the page's place; else a page the file system cannot read
        const char* reason;
    } faults[] = {
        {"a folder in its place", true, "Is a directory"},
        {"a read error", false, CFaultyFileSystem::kInjected},
    };
    for (const auto& purge : purges) {
        for (const auto& fault : faults) {
            SCOPED_TRACE(std::string(purge.what) + ", " + fault.what);
            CTestStore s;
            // Note 1 is live and shows 1_photo.jpg; note 2 is in the bin.
            WriteFile(s.DbPath(), Utf16Bytes(Line(1, false) + Line(2, true)));
            const std::string page = s.dir / "html/1.htm";
            WriteFile(page, NotePage("<img src=\"bin/1_photo.jpg\">"));
            WriteFile(s.dir / "html/2.htm", NotePage("gone"));
            WriteFile(s.dir / "html/bin/1_photo.jpg", "photo");
            WriteFile(s.dir / "html/bin/2_old.jpg", "old");
            ASSERT_TRUE(s.Load());
            if (fault.folder) {
                fs::remove(page);
                fs::create_directories(page + "/inside");
            } else {
                s.fs.unreadableFile = page;
            }
            const std::string database = ReadBytes(s.DbPath());

            const CPurgeResult result = purge.purge(*s.db, Find(*s.db, 2));
            EXPECT_FALSE(result);
            EXPECT_EQ(result.status, CPurgeResult::Status::PageUnreadable);
            ASSERT_EQ(result.unreadPages.size(), 1u);
            EXPECT_EQ(result.unreadPages[0], page + ": " + fault.reason);
            EXPECT_TRUE(result.removedBinFiles.empty());
            const std::string told = DescribeUnreadPages(result);
            EXPECT_NE(told.find(page), std::string::npos) << told;
            EXPECT_NE(told.find("nothing was deleted"), std::string::npos) << told;
            for (const char* file : {"html/bin/1_photo.jpg", "html/bin/2_old.jpg", "html/2.htm"})
                EXPECT_TRUE(fs::exists(s.dir / file)) << file;
            EXPECT_EQ(ReadBytes(s.DbPath()), database);
            EXPECT_EQ(s.db->DeletedCount(), 1);
            EXPECT_NE(Find(*s.db, 2), nullptr);

            // Once the page reads again, the purge does all it should.
            s.fs.unreadableFile.clear();
            if (fault.folder) {
                fs::remove_all(page);
                WriteFile(page, NotePage("<img src=\"bin/1_photo.jpg\">"));
            }
            const CPurgeResult again = purge.purge(*s.db, Find(*s.db, 2));
            EXPECT_TRUE(again);
            EXPECT_EQ(again.removedBinFiles, std::vector<std::string>{"2_old.jpg"});
            EXPECT_TRUE(fs::exists(s.dir / "html/bin/1_photo.jpg"));
            EXPECT_FALSE(fs::exists(s.dir / "html/bin/2_old.jpg"));
        }
    }
}

// A live note whose page is not there at all names nothing: the purge goes on.
TEST(DeletedNotes, ALivePageThatIsNotThereNamesNothing)
{
    CTestStore s;
    WriteFile(s.DbPath(), Utf16Bytes(Line(1, false) + Line(3, false)));
    WriteFile(s.dir / "html/3.htm", NotePage("<img src=\"bin/3_kept.jpg\">"));
    WriteFile(s.dir / "html/bin/1_photo.jpg", "photo");
    WriteFile(s.dir / "html/bin/3_kept.jpg", "kept");
    ASSERT_TRUE(s.Load());
    const CPurgeResult result = PurgeBinFiles(*s.db, CollectBinFiles(*s.db));
    EXPECT_TRUE(result);
    EXPECT_EQ(result.removedBinFiles, std::vector<std::string>{"1_photo.jpg"});
    EXPECT_TRUE(fs::exists(s.dir / "html/bin/3_kept.jpg"));
}
