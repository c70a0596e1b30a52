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

CNoteRecord* Find(CNoteDatabase& db, NoteId id)
{
    return db.FindNoteById(id);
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
    Find(*s.db, 1)->m_searchHit = 1; // a hit of an earlier search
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
    EXPECT_EQ(s.db->m_notes.size(), 2u);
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
    EXPECT_EQ(s.db->m_notes.size(), 1u);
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
