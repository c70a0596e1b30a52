// Making a new note: its NoteId, its file, its record.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/TextCodec.h"
#include "tests/store/StoreTestKit.h"

namespace {

// The page of a new note, filled in by hand from its template.
std::string ExpectedPage(const CSettings& s)
{
    // The page is about 400 characters plus the font name; snprintf cuts off anything past 1023
    // bytes.
    char buf[1024];
    std::snprintf(buf, sizeof buf,
                  "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                  "\r\n<STYLE type=text/css>body{background: #%02x%02x%02x; color: #%02x%02x%02x; font-family: "
                  "\"%s\"; font-size: %dpt;}p{margin-bottom: 0; margin-top: 0;}</STYLE></head>\r\n<BODY "
                  "leftMargin=4 topMargin=2 marginheight=\"0\" marginwidth=\"0\">\r\n</html>",
                  s.BackgroundColor() & 0xFF, (s.BackgroundColor() >> 8) & 0xFF, (s.BackgroundColor() >> 16) & 0xFF,
                  s.FontColor() & 0xFF, (s.FontColor() >> 8) & 0xFF, (s.FontColor() >> 16) & 0xFF,
                  s.FontName().c_str(), s.FontSize());
    return buf;
}

// The defaults match a plain new note, and the tags default to all zero slots.
CNoteRecord Template(std::string title = "New Note", uint32_t height = 140, TagSlots tags = {})
{
    CNoteRecord tmpl;
    tmpl.m_title = std::move(title);
    tmpl.m_height = height;
    tmpl.m_tagIds = tags;
    // m_reserved is copied from the template; the test later expects 1.
    tmpl.m_reserved = 1;
    // Fields a new note never takes from its template.
    tmpl.m_priority = 1;
    tmpl.m_deleted = 1;
    tmpl.m_editable = 0;
    tmpl.m_hasAlarm = 2;
    tmpl.m_noteId = 42;
    return tmpl;
}

} // namespace

TEST(CreateNote, TwoNotesInOneSecondGetConsecutiveIdsAndFiles)
{
    CTestStore t;
    ASSERT_TRUE(t.Load());
    t.db->Settings().SetFontName("Tahoma");
    t.db->Settings().SetFontSize(12);
    t.db->Settings().SetFontColor(0x00332211);       // red 11, green 22, blue 33
    t.db->Settings().SetBackgroundColor(0x00CCFFEE); // red EE, green FF, blue CC
    t.db->ShowCounts(4);

    const CNoteRecord* first = t.db->CreateNote(Template("First"));
    const CNoteRecord* second = t.db->CreateNote(Template("Second", 90, {4, 9, 0, 0, 0}));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The clock gives kNow for both calls; the first note takes it, so the second moves on to the
    // next free id, kNow + 1.
    EXPECT_EQ(first->m_noteId, CTestStore::kNow);
    EXPECT_EQ(second->m_noteId, CTestStore::kNow + 1);

    for (const CNoteRecord* n : {first, second}) {
        SCOPED_TRACE(n->m_title);
        const std::string file = t.dir / ("html/" + std::to_string(n->m_noteId) + ".htm");
        std::string bytes = ReadBytes(file);
        ASSERT_GE(bytes.size(), 2u);
        // Both bytes are compared before the decoder runs, so a page written without the mark
        // fails here even if decoding would accept it.
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "the page starts with its byte-order mark";
        EXPECT_EQ(DecodeUtf16File(bytes), ExpectedPage(t.db->Settings()));
        // Checks the expected page itself, confirming the red, green, blue order that ExpectedPage
        // builds for these settings.
        EXPECT_NE(
            ExpectedPage(t.db->Settings()).find("#eeffcc; color: #112233; font-family: \"Tahoma\"; font-size: 12pt"),
            std::string::npos);
        EXPECT_EQ(n->m_fileName, std::to_string(n->m_noteId) + ".htm");
        EXPECT_EQ(t.db->NoteUrl(*n), "file://" + file);
        EXPECT_EQ(t.db->TextPath(*n), t.dir / ("html/" + std::to_string(n->m_noteId) + ".txt"));
        // The modified time is the id and not the clock reading: for the second note both are kNow
        // + 1.
        EXPECT_EQ(n->m_modified, n->m_noteId);
        EXPECT_EQ(n->m_reserved, 1);
        EXPECT_EQ(n->m_deleted, 0);
        EXPECT_EQ(n->m_editable, 1);
        EXPECT_EQ(n->m_priority, 3);
        EXPECT_EQ(n->m_hasAlarm, 0);
        EXPECT_EQ(n->m_collapsed, 0);
    }
    EXPECT_EQ(first->m_height, 140u);
    EXPECT_EQ(second->m_height, 90u);
    EXPECT_EQ(second->m_tagIds, (TagSlots{4, 9, 0, 0, 0})) << "a note made under a user tab carries its tags";
    EXPECT_EQ(first->m_tagIds, (TagSlots{}));

    // The newest note stands first, and the database already says so.
    EXPECT_EQ(&t.db->Notes()[0], second);
    EXPECT_EQ(t.db->TotalCount(), 2);
    EXPECT_EQ(t.db->TabNoteCount(), 6);
    EXPECT_EQ(t.panes.texts[1], "total: 0002");
    EXPECT_EQ(t.panes.texts[2], "tab: 0006");
    // Loading again checks that the newest-first order was written to the database file and is not
    // only held in memory.
    ASSERT_TRUE(t.Reopen().Load());
    ASSERT_EQ(t.db->Notes().size(), 2u);
    EXPECT_EQ(t.db->Notes()[0].m_title, "Second");
    EXPECT_EQ(t.db->Notes()[1].m_title, "First");
}

TEST(CreateNote, AppendPutsTheNoteLast)
{
    CTestStore t;
    t.UseFixture("basic");
    ASSERT_TRUE(t.Load());
    // The true argument puts the new note at the end of the list instead of the front.
    const CNoteRecord* note = t.db->CreateNote(Template(), true);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(&t.db->Notes().back(), note);
}

// Each case places files and then records on the ids after kNow, so the expected id is kNow +
// filesTaken + recordsTaken. The search has no limit of ten tries, and a record counts as taken
// even without its file.
TEST(CreateNote, TakenNamesAreSkippedAndNeverReplaced)
{
    struct Case {
        const char* what;
        int filesTaken;   // files at now, now+1, ... before the call
        int recordsTaken; // records (without files) at the ids after those
        NoteId expected;
    } cases[] = {
        {"a free first candidate", 0, 0, CTestStore::kNow},
        {"nine taken", 9, 0, CTestStore::kNow + 9},
        {"all ten taken: the search goes on", 10, 0, CTestStore::kNow + 10},
        {"twenty-five taken", 25, 0, CTestStore::kNow + 25},
        {"an id in the list whose file is missing", 2, 3, CTestStore::kNow + 5},
        {"ids in the list past the tenth candidate", 8, 600, CTestStore::kNow + 608},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore t;
        ASSERT_TRUE(t.Load());
        for (int i = 0; i < c.filesTaken; ++i)
            WriteBytes(t.db->NoteFilePath(CTestStore::kNow + i), "taken " + std::to_string(i));
        // These records come right after the taken files and have no files of their own.
        for (int i = 0; i < c.recordsTaken; ++i)
            t.db->AppendNote(MakeNote(CTestStore::kNow + c.filesTaken + i));
        const CNoteRecord* note = t.db->CreateNote(Template());
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->m_noteId, c.expected);
        // The files already on disk keep their content, so a taken name is skipped and never
        // overwritten.
        for (int i = 0; i < c.filesTaken; ++i)
            EXPECT_EQ(ReadBytes(t.db->NoteFilePath(CTestStore::kNow + i)), "taken " + std::to_string(i));
        EXPECT_TRUE(t.messages.shown.empty());
    }
}

TEST(CreateNote, AnUnwritableFolderGivesTheMessageAndNoNote)
{
    CTestStore t;
    t.UseFixture("basic");
    ASSERT_TRUE(t.Load());
    const std::string dbBefore = ReadBytes(t.DbPath());
    const size_t notesBefore = t.db->Notes().size();
    // Only the folder of note pages is denied, so creating the note's file fails before the
    // database is touched.
    t.fs.deniedFolder = t.db->HtmlFolder();
    EXPECT_EQ(t.db->CreateNote(Template()), nullptr);
    ASSERT_EQ(t.messages.shown.size(), 1u);
    EXPECT_EQ(t.messages.shown[0].text, "Unable to create new note file");
    EXPECT_EQ(t.messages.shown[0].caption, "Message");
    EXPECT_EQ(t.db->Notes().size(), notesBefore);
    // The basic fixture holds six live notes, and a failed create must leave the count at that.
    EXPECT_EQ(t.db->TotalCount(), 6);
    EXPECT_EQ(ReadBytes(t.DbPath()), dbBefore);
}

// The note was kept, and its file, when the database could not be rewritten:
// the window showed a note the database did not list, so it was gone at the
// next start and its file was taken for a note of the next recovery.
TEST(CreateNote, ANoteTheDatabaseCannotListIsTakenBack)
{
    CTestStore t;
    t.UseFixture("basic");
    ASSERT_TRUE(t.Load());
    const std::string dbBefore = ReadBytes(t.DbPath());
    const size_t notesBefore = t.db->Notes().size();
    t.db->ShowCounts(4);
    const auto panesBefore = t.panes.texts;
    // Denying the database path lets the note file be written but makes the database rewrite fail,
    // so the note must be undone.
    t.fs.deniedFolder = t.DbPath();
    EXPECT_EQ(t.db->CreateNote(Template()), nullptr);
    // The failure text is the path, a colon and a space, then the injected error.
    EXPECT_EQ(t.db->LastFailure(), t.DbPath() + ": " + CFaultyFileSystem::kInjected);
    EXPECT_EQ(t.db->Notes().size(), notesBefore);
    EXPECT_EQ(t.db->FindNoteById(CTestStore::kNow), nullptr);
    EXPECT_EQ(t.db->TotalCount(), 6);
    EXPECT_EQ(t.panes.texts, panesBefore);
    // The file written for the note is deleted as well, so its name is free for the next create.
    EXPECT_FALSE(std::filesystem::exists(t.db->NoteFilePath(CTestStore::kNow))) << "its file is removed";
    EXPECT_EQ(ReadBytes(t.DbPath()), dbBefore);

    t.fs.deniedFolder.clear();
    const CNoteRecord* note = t.db->CreateNote(Template());
    ASSERT_NE(note, nullptr);
    // With the fault removed, the same clock reading gives the same id, because nothing from the
    // undone note is left on disk or in the list.
    EXPECT_EQ(note->m_noteId, CTestStore::kNow) << "the name is free again";
}

// At the end of the clock's range the next candidate overflowed a signed
// 64-bit value (undefined behaviour, and a sanitizer abort).
TEST(CreateNote, TheLastPossibleIdDoesNotOverflow)
{
    CTestStore t;
    ASSERT_TRUE(t.Load());
    // The first two creates take INT64_MAX - 1 and INT64_MAX; the third has no larger id to try
    // and must fail cleanly instead of overflowing.
    t.clock.Set(INT64_MAX - 1);
    ASSERT_NE(t.db->CreateNote(Template()), nullptr);
    ASSERT_NE(t.db->CreateNote(Template()), nullptr);
    // Index 0 holds the newest note, the one given the largest id.
    EXPECT_EQ(t.db->Notes()[0].m_noteId, INT64_MAX);
    EXPECT_EQ(t.db->CreateNote(Template()), nullptr) << "no id is left";
    ASSERT_EQ(t.messages.shown.size(), 1u);
    EXPECT_EQ(t.messages.shown[0].text, "Unable to create new note file");
}
