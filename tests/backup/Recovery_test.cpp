#include <gtest/gtest.h>

#include "platform/FileTimes.h"
#include "store/DeletedNotes.h"
#include "tests/backup/BackupTestKit.h"
#include "tests/store/StoreTestKit.h"

using namespace backup_test;

namespace {

// A database line for a note with tags, a reminder flag and its own title.
std::string DatabaseLine(NoteId id, bool deleted)
{
    return "Kept title                              ," + std::to_string(id) + ".htm ,333 ," + (deleted ? "1" : "0") +
           "  ," + std::to_string(id) + "," + std::to_string(id) + ",0  ,1  ,1  ,01-00-00-00-00,1 ,1 \r\n";
}

} // namespace

TEST(Recovery, NotesComeBackNewestFirstWithEverythingElseReset)
{
    CTestStore s;
    // Created at different times, listed in no particular order; one was deleted.
    const struct {
        NoteId id;
        int64_t modified;
        bool deleted;
    } files[] = {{1600000000, 1600000500, false}, {1650000000, 1650000009, true}, {1620000000, 1620000001, false}};
    std::string db;
    for (const auto& f : files)
        db += DatabaseLine(f.id, f.deleted);
    WriteFile(s.DbPath(), Utf16Bytes(db));
    WriteFile(s.dir / "Quillnote.ini", "[tags]\r\ntag_count=1\r\ntag_000=Work,1\r\n");
    for (const auto& f : files) {
        WriteFile(s.dir / ("html/" + std::to_string(f.id) + ".htm"), NotePage("x"));
        SetModified(s.dir / ("html/" + std::to_string(f.id) + ".htm"), f.modified);
    }
    WriteFile(s.dir / "html/1650000000.txt", Utf16Bytes("not a note file"));
    ASSERT_TRUE(s.Load());
    ASSERT_EQ(s.db->DeletedCount(), 1);

    ASSERT_TRUE(s.db->RecoverNotes());
    const struct {
        NoteId id;
        const char* title;
        int64_t modified;
    } expected[] = {{1650000000, "Recovered Note: 1", 1650000009},
                    {1620000000, "Recovered Note: 2", 1620000001},
                    {1600000000, "Recovered Note: 3", 1600000500}};
    auto check = [&](const char* when) {
        ASSERT_EQ(s.db->Notes().size(), 3u) << when;
        for (size_t i = 0; i < 3; ++i) {
            const CNoteRecord& n = s.db->Notes()[i];
            EXPECT_EQ(n.m_noteId, expected[i].id) << when;
            EXPECT_EQ(n.m_title, expected[i].title) << when;
            EXPECT_EQ(n.m_modified, expected[i].modified) << when;
            EXPECT_EQ(n.m_fileName, std::to_string(expected[i].id) + ".htm") << when;
            EXPECT_EQ(n.m_height, 100u) << when;
            EXPECT_EQ(n.m_priority, 3) << when;
            EXPECT_EQ(n.m_deleted + n.m_editable + n.m_collapsed + n.m_hasAlarm + n.m_reserved, 0) << when;
            EXPECT_EQ(n.m_tagIds, TagSlots{}) << when;
        }
        EXPECT_EQ(s.db->TotalCount(), 3) << when;
        EXPECT_EQ(s.db->DeletedCount(), 0) << when;
    };
    check("after the recovery");
    s.Reopen();
    ASSERT_TRUE(s.Load());
    check("after a reload");
}

// Files not named "<NoteId>.htm" took their creation time as NoteId: two of
// them made in the same second shared one NoteId, and a note whose NoteId
// differs from its file name must still find its own files.
TEST(Recovery, FilesNotNamedAfterANoteIdGetUniqueNoteIdsAndKeepTheirFiles)
{
    CTestStore s;
    ASSERT_TRUE(s.Load());
    const std::string html = s.dir / "html";
    const char* names[] = {"imported.htm", "copy of note.htm", "0123.htm", "1700000000.htm"};
    for (const char* name : names)
        WriteFile(html + "/" + name, NotePage(std::string("<img src=\"bin/77_") + name + ".jpg\">"));
    FileTimes imported;
    ASSERT_TRUE(GetFileTimes(html + "/imported.htm", imported));
    // Not note files, or names the database cannot hold.
    WriteFile(html + "/a,b.htm", "x");
    fs::create_directory(html + "/folder.htm");
    WriteFile(html + "/page.html", "x");

    ASSERT_TRUE(s.db->RecoverNotes());
    std::map<std::string, NoteId> ids;
    for (const CNoteRecord& n : s.db->Notes())
        ids[n.m_fileName] = n.m_noteId;
    ASSERT_EQ(ids.size(), 4u);
    std::set<NoteId> distinct;
    for (const auto& [name, id] : ids)
        distinct.insert(id);
    EXPECT_EQ(distinct.size(), 4u);
    EXPECT_EQ(ids["1700000000.htm"], 1700000000);
    EXPECT_NE(ids["0123.htm"], 123);
    EXPECT_GE(ids["imported.htm"], imported.created);

    // Each note's page is read through its own file name.
    for (const char* name : names)
        WriteFile(s.dir / (std::string("html/bin/77_") + name + ".jpg"), "picture");
    WriteFile(s.dir / "html/bin/77_unused.jpg", "picture");
    EXPECT_EQ(PurgeBinFiles(*s.db, CollectBinFiles(*s.db)).removedBinFiles, std::vector<std::string>{"77_unused.jpg"});

    // Purging a recovered note removes its own page.
    const CNoteRecord* note = &s.db->Notes().front();
    const std::string page = html + "/" + note->m_fileName;
    ASSERT_EQ(DeleteNote(*s.db, s.db->NoteUrl(*note)), DeleteResult::Deleted);
    ASSERT_TRUE(PurgeNotes(*s.db, {note}));
    EXPECT_FALSE(fs::exists(page));
    EXPECT_EQ(s.db->Notes().size(), 3u);
}

TEST(Recovery, NoNoteFilesLeavesAnEmptyDatabaseAndSaysSo)
{
    CTestStore s;
    WriteFile(s.DbPath(), Utf16Bytes(DatabaseLine(1600000000, false)));
    ASSERT_TRUE(s.Load());
    ASSERT_EQ(s.db->Notes().size(), 1u);
    ASSERT_TRUE(s.db->RecoverNotes());
    EXPECT_TRUE(s.db->Notes().empty());
    EXPECT_EQ(s.db->TotalCount(), 0);
    EXPECT_EQ(ReadBytes(s.DbPath()), "\xFF\xFE");
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, "Unable to recover any notes");
    EXPECT_EQ(s.messages.shown[0].caption, "Recovery Message");
}

// A note folder that could not be listed was taken for an empty one: the
// database was rewritten without a single note.
TEST(Recovery, AFolderThatCannotBeListedChangesNothing)
{
    CTestStore s;
    WriteFile(s.DbPath(), Utf16Bytes(DatabaseLine(1600000000, false) + DatabaseLine(1600000001, true)));
    WriteFile(s.dir / "html/1600000000.htm", NotePage("x"));
    ASSERT_TRUE(s.Load());
    const std::string before = ReadBytes(s.DbPath());
    s.fs.unlistableFolder = s.db->HtmlFolder();
    EXPECT_FALSE(s.db->RecoverNotes());
    EXPECT_EQ(s.db->LastFailure(), s.db->HtmlFolder() + ": " + CFaultyFileSystem::kInjected);
    EXPECT_EQ(ReadBytes(s.DbPath()), before);
    ASSERT_EQ(s.db->Notes().size(), 2u) << "the notes in memory stay too";
    EXPECT_EQ(s.db->Notes()[0].m_title, "Kept title");
    EXPECT_TRUE(s.messages.shown.empty()) << "not told that there was nothing to recover";
}
