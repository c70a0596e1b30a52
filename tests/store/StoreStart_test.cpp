// A store whose note database has gone is not a first start.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/store/StoreTestKit.h"

namespace fs = std::filesystem;

namespace {

std::string Line(NoteId id, const std::string& title, int tag, int priority)
{
    std::string padded = title;
    padded.resize(40, ' ');
    return padded + "," + std::to_string(id) + ".htm ,100 ,0  ," + std::to_string(id) + "," + std::to_string(id) +
           ",0  ,0  ,1  ,0" + std::to_string(tag) + "-00-00-00-00," + std::to_string(priority) + " ,0 \r\n";
}

// Two notes with titles, a tag and priorities, as a copy of the last start holds them.
const std::string kCopy = Utf16Bytes(Line(1600000000, "Shopping", 1, 1) + Line(1600000100, "Ideas", 0, 5));
const std::string kSettings = "[tags]\r\ntag_count=1\r\ntag_000=Home,1\r\n";

void Write(const std::string& path, std::string_view bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    WriteBytes(path, bytes);
}

} // namespace

TEST(StoreStart, WhatIsMissingDecidesTheStart)
{
    const struct {
        bool database, copy, pages;
        StoreStart want;
    } cases[] = {
        {false, false, false, StoreStart::FirstStart},
        {false, true, false, StoreStart::MissingWithCopy},
        {false, false, true, StoreStart::MissingWithNoteFiles},
        {false, true, true, StoreStart::MissingWithCopy}, // the copy first: it keeps titles, tags, priorities
        {true, false, false, StoreStart::DatabaseThere},
        {true, true, false, StoreStart::DatabaseThere},
        {true, false, true, StoreStart::DatabaseThere},
        {true, true, true, StoreStart::DatabaseThere},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyStoreStart({c.database, c.copy, c.pages}), c.want)
            << "database " << c.database << ", copy " << c.copy << ", pages " << c.pages;
}

// Deleting Quillnote.db by hand and starting gave an empty window without a
// word, and an empty database was made in its place; the next start copied
// that empty database over Quillnote.db.sav, the only file left with the
// notes' titles, tags and priorities.
TEST(StoreStart, AMissingDatabaseIsNotMadeAgainAndItsCopyStays)
{
    const struct {
        const char* what;
        const char* copy;     // bytes of Quillnote.db.sav, none when null
        bool page;            // html/1600000000.htm is there
        bool pageFolder;      // html/folder.htm is a folder, which is no page
        StoreStart want;
    } cases[] = {
        {"nothing at all", nullptr, false, false, StoreStart::FirstStart},
        {"a copy without notes", "\xFF\xFE", false, false, StoreStart::FirstStart},
        {"a folder named like a page", nullptr, false, true, StoreStart::FirstStart},
        {"the copy of the last start", "copy", false, false, StoreStart::MissingWithCopy},
        {"the copy and the pages", "copy", true, false, StoreStart::MissingWithCopy},
        {"only the pages", nullptr, true, false, StoreStart::MissingWithNoteFiles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore s;
        const std::string copyPath = s.DbPath() + ".sav";
        Write(s.IniPath(), kSettings);
        Write(s.IniPath() + ".sav", kSettings);
        const std::string copy = c.copy == nullptr ? "" : std::string(c.copy) == "copy" ? kCopy : c.copy;
        if (c.copy)
            Write(copyPath, copy);
        if (c.page)
            Write(s.dir / "html/1600000000.htm", Utf16Bytes("<html><body>kept</body></html>"));
        if (c.pageFolder)
            fs::create_directories(s.dir / "html/folder.htm");

        const bool first = c.want == StoreStart::FirstStart;
        // Two starts: the second is the one that used to take the copy.
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            s.Reopen();
            EXPECT_EQ(s.Load(), first);
            EXPECT_EQ(s.db->Start(), start == 1 || !first ? c.want : StoreStart::DatabaseThere);
            if (first)
                break;
            EXPECT_TRUE(s.db->DatabaseUnreadable());
            EXPECT_FALSE(fs::exists(s.DbPath())) << "no database is made";
            EXPECT_EQ(ReadBytes(copyPath), copy) << "the copy stays";
            EXPECT_EQ(ReadBytes(s.IniPath() + ".sav"), kSettings);
            EXPECT_NE(s.db->LastFailure().find(s.DbPath() + ": missing"), std::string::npos) << s.db->LastFailure();
            // Nothing writes a database that would hide the notes.
            EXPECT_FALSE(s.db->WriteDatabase());
            CNoteRecord tmpl;
            tmpl.m_title = "New";
            EXPECT_EQ(s.db->CreateNote(tmpl), nullptr);
            EXPECT_FALSE(fs::exists(s.DbPath()));
        }
        if (first) {
            EXPECT_EQ(ReadBytes(s.DbPath()), "\xFF\xFE") << "a first start makes an empty database";
            if (c.copy) {
                EXPECT_EQ(ReadBytes(copyPath), copy);
            }
        }
    }
}

// A database that holds no notes never replaces a copy that holds some;
// one with notes is copied as every start copies it.
TEST(StoreStart, AnEmptyDatabaseNeverReplacesACopyWithNotes)
{
    const struct {
        const char* what;
        std::string database, copyBefore, copyAfter;
    } cases[] = {
        {"an empty database, a copy with notes", "\xFF\xFE", kCopy, kCopy},
        {"a database of blank lines", Utf16Bytes("\r\n  \r\n"), kCopy, kCopy},
        {"a database with notes", Utf16Bytes(Line(1700000000, "Now", 0, 3)), kCopy,
         Utf16Bytes(Line(1700000000, "Now", 0, 3))},
        {"both empty", "\xFF\xFE", "\xFF\xFE", "\xFF\xFE"},
        {"an empty database, no copy", "\xFF\xFE", "", "\xFF\xFE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore s;
        Write(s.DbPath(), c.database);
        if (!c.copyBefore.empty())
            Write(s.DbPath() + ".sav", c.copyBefore);
        ASSERT_TRUE(s.Load());
        EXPECT_EQ(s.db->Start(), StoreStart::DatabaseThere);
        EXPECT_EQ(ReadBytes(s.DbPath() + ".sav"), c.copyAfter);
    }
}

TEST(StoreStart, TheCopyPutBackBringsTitlesTagsAndPriorities)
{
    const struct {
        const char* what;
        bool settingsGone; // Quillnote.ini was deleted too; its copy names the tag
    } cases[] = {
        {"the database alone has gone", false},
        {"the settings have gone as well", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore s;
        Write(s.DbPath() + ".sav", kCopy);
        Write(s.IniPath() + ".sav", kSettings);
        if (!c.settingsGone)
            Write(s.IniPath(), kSettings);
        Write(s.dir / "html/1600000000.htm", Utf16Bytes("<html><body>a</body></html>"));
        EXPECT_FALSE(s.Load());
        ASSERT_EQ(s.db->Start(), StoreStart::MissingWithCopy);

        ASSERT_TRUE(s.db->RestoreSavedCopy()) << s.db->LastFailure();
        EXPECT_EQ(s.db->Start(), StoreStart::DatabaseThere);
        EXPECT_FALSE(s.db->DatabaseUnreadable());
        EXPECT_EQ(ReadBytes(s.DbPath()), kCopy);
        ASSERT_EQ(s.db->Notes().size(), 2u);
        const CNoteRecord& shopping = *s.db->FindNoteById(1600000000);
        EXPECT_EQ(shopping.m_title, "Shopping");
        EXPECT_EQ(shopping.m_priority, 1);
        EXPECT_EQ(shopping.m_tagIds[0], 1);
        ASSERT_NE(s.db->Tags().Find(1), nullptr);
        EXPECT_EQ(s.db->Tags().Find(1)->m_name, "Home");
        EXPECT_EQ(s.db->FindNoteById(1600000100)->m_priority, 5);
        // The store is whole again: it writes, and the next start keeps the copy.
        EXPECT_TRUE(s.db->WriteDatabase()) << s.db->LastFailure();
        s.Reopen();
        ASSERT_TRUE(s.Load());
        EXPECT_EQ(s.db->Notes().size(), 2u);
        EXPECT_EQ(ReadBytes(s.DbPath() + ".sav"), kCopy);
    }
}

TEST(StoreStart, PuttingTheCopyBackChangesNothingWhenItCannot)
{
    const struct {
        const char* what;
        bool copy;        // the copy holds notes (else only note pages are there)
        bool denied;      // the database cannot be written
        const char* failure;
    } cases[] = {
        {"no copy with notes", false, false, "not put back"},
        {"a database that cannot be made", true, true, CFaultyFileSystem::kInjected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore s;
        if (c.copy)
            Write(s.DbPath() + ".sav", kCopy);
        Write(s.dir / "html/1600000000.htm", Utf16Bytes("<html><body>a</body></html>"));
        EXPECT_FALSE(s.Load());
        if (c.denied)
            s.fs.deniedFolder = s.DbPath();
        EXPECT_FALSE(s.db->RestoreSavedCopy());
        EXPECT_NE(s.db->LastFailure().find(c.failure), std::string::npos) << s.db->LastFailure();
        EXPECT_FALSE(fs::exists(s.DbPath()));
        EXPECT_TRUE(s.db->DatabaseUnreadable());
    }
}

// Rebuilding from the note files is the other way back.
TEST(StoreStart, RebuildingFromTheNoteFilesEndsTheMissingState)
{
    CTestStore s;
    Write(s.dir / "html/1600000000.htm", Utf16Bytes("<html><body>a</body></html>"));
    EXPECT_FALSE(s.Load());
    ASSERT_EQ(s.db->Start(), StoreStart::MissingWithNoteFiles);
    ASSERT_TRUE(s.db->RecoverNotes()) << s.db->LastFailure();
    EXPECT_EQ(s.db->Start(), StoreStart::DatabaseThere);
    EXPECT_EQ(s.db->TotalCount(), 1);
    s.Reopen();
    EXPECT_TRUE(s.Load());
    EXPECT_EQ(s.db->Notes().size(), 1u);
}
