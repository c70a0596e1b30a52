// The note database file: byte-exact lines, the reader's rules, round trips.
#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "tests/store/StoreTestKit.h"

namespace {

// ASCII text as UTF-16LE without a mark.
std::string Ascii16(std::string_view ascii)
{
    // substr(2) drops the two-byte mark that Utf16Bytes puts at the start.
    return Utf16Bytes(ascii).substr(2);
}

// The store's database written fresh from the records given, as bytes.
std::string WrittenBytes(CTestStore& t)
{
    // EXPECT instead of ASSERT, so the bytes are still returned and compared when the write fails.
    EXPECT_TRUE(t.db->WriteDatabase());
    return ReadBytes(t.DbPath());
}

} // namespace

TEST(DatabaseFile, WritesEachRecordByteForByte)
{
    struct Case {
        const char* what;
        std::string title;                    // as the program holds it (UTF-8)
        std::vector<uint16_t> titleUnits;     // what the file must hold for it
        int padding;                          // blanks after the title
        void (*adjust)(CNoteRecord&);
        const char* rest;                     // everything after the title and its padding
    };
    // Each expected line is the mark, the title, blanks that fill the title to 40 UTF-16 units,
    // the remaining fields and CR LF. "Shopping list" has 13 units and 27 blanks. Fields have
    // minimum widths: file name 15, height 4, flags 3, priority and alarm 2. Wider values run past
    // them, and tags are written as five dash-joined two-digit numbers.
    const Case cases[] = {
        {"the example line", "Shopping list", {}, 27,
         [](CNoteRecord& n) {
             n.m_fileName = "1214567890.htm", n.m_height = 140, n.m_noteId = 1214567890, n.m_modified = 1214569012;
             n.m_editable = 1, n.m_tagIds = {3, 0, 0, 0, 0}, n.m_priority = 3;
         },
         ",1214567890.htm ,140 ,0  ,1214567890,1214569012,0  ,0  ,1  ,03-00-00-00-00,3 ,0 "},
        {"a title of exactly forty", std::string(40, 'x'), {}, 0, [](CNoteRecord&) {},
         ",1.htm          ,100 ,0  ,1,1,0  ,0  ,0  ,00-00-00-00-00,3 ,0 "},
        {"a title longer than forty is written whole",
         "A title that is much longer than forty characters in all", {}, 0, [](CNoteRecord&) {},
         ",1.htm          ,100 ,0  ,1,1,0  ,0  ,0  ,00-00-00-00-00,3 ,0 "},
        {"an empty title is all blanks", "", {}, 40, [](CNoteRecord&) {},
         ",1.htm          ,100 ,0  ,1,1,0  ,0  ,0  ,00-00-00-00-00,3 ,0 "},
        {"CJK counts one unit a character", "日本語", {0x65E5, 0x672C, 0x8A9E}, 37, [](CNoteRecord&) {},
         ",1.htm          ,100 ,0  ,1,1,0  ,0  ,0  ,00-00-00-00-00,3 ,0 "},
        {"outside the BMP counts two units", "é😀", {0x00E9, 0xD83D, 0xDE00}, 37, [](CNoteRecord&) {},
         ",1.htm          ,100 ,0  ,1,1,0  ,0  ,0  ,00-00-00-00-00,3 ,0 "},
        {"a comma and line breaks are replaced", "Milk, eggs\r\nbread",
         {'M', 'i', 'l', 'k', 0x201A, ' ', 'e', 'g', 'g', 's', ' ', ' ', 'b', 'r', 'e', 'a', 'd'}, 23,
         [](CNoteRecord&) {},
         ",1.htm          ,100 ,0  ,1,1,0  ,0  ,0  ,00-00-00-00-00,3 ,0 "},
        {"wide values overflow their fields", "T", {}, 39,
         [](CNoteRecord& n) {
             n.m_fileName = "12345678901234567.htm", n.m_height = 12345, n.m_deleted = 0, n.m_noteId = -5;
             n.m_modified = 9223372036854775807, n.m_reserved = 1, n.m_collapsed = 1, n.m_editable = 0;
             n.m_tagIds = {3, 7, 12, 100, 0}, n.m_priority = 5, n.m_hasAlarm = 2;
         },
         ",12345678901234567.htm,12345,0  ,-5,9223372036854775807,1  ,1  ,0  ,03-07-12-100-00,5 ,2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore t;
        auto note = MakeNote(1, c.title);
        // MakeNote's editable value is cleared so the flag reads 0 in every case that does not set
        // it.
        note->m_editable = 0;
        c.adjust(*note);
        // UseFolder points the store at the folder without a Load, so the database holds only the
        // note appended here.
        t.db->UseFolder(t.dir.Path());
        t.db->AppendNote(std::move(note));

        // An empty titleUnits means the title is plain ASCII and can be encoded directly.
        std::string title = c.titleUnits.empty() ? Ascii16(c.title) : Units16(c.titleUnits);
        std::string expected = "\xFF\xFE" + title + Ascii16(std::string(static_cast<size_t>(c.padding), ' ')) +
                               Ascii16(c.rest) + Ascii16("\r\n");
        EXPECT_EQ(WrittenBytes(t), expected);
    }
    // The example line is the documented 120 characters.
    EXPECT_EQ(std::string_view(cases[0].rest).size() + 40, 120u);
}

TEST(DatabaseFile, RewriteKeepsDeletedNotesBehindLiveOnes)
{
    CTestStore t;
    t.db->UseFolder(t.dir.Path());
    t.db->AppendNote(MakeNote(1, "gone first", 3, 0, true));
    t.db->AppendNote(MakeNote(2, "live a"));
    t.db->AppendNote(MakeNote(3, "gone second", 3, 0, true));
    t.db->AppendNote(MakeNote(4, "live b"));
    std::string text = DecodeUtf16File(WrittenBytes(t));
    std::vector<std::string> titles;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        // Each title runs to the first comma of its line; trimming removes the padding blanks.
        titles.emplace_back(TrimWhite(text.substr(pos, text.find(',', pos) - pos)));
        pos = end + 2;
    }
    // Deleted notes are written after all live ones, each group keeping its list order.
    EXPECT_EQ(titles, (std::vector<std::string>{"live a", "live b", "gone first", "gone second"}));
    // The list in memory keeps its order.
    EXPECT_EQ(t.db->Notes()[0].m_noteId, 1);
}

TEST(DatabaseFile, LoadsTheFixtureAndRewritesItByteForByte)
{
    CTestStore t;
    t.UseFixture("basic");
    ASSERT_TRUE(t.Load());
    CNoteDatabase& db = *t.db;

    struct Expected {
        NoteId id;
        const char* title;
        uint32_t height;
        int deleted, reserved, collapsed, editable;
        TagSlots tags;
        int priority, hasAlarm;
        int64_t modified;
    } expected[] = {
        {1214000000, "Old draft", 100, 1, 0, 0, 0, {0, 0, 0, 0, 0}, 3, 0, 1214000100},
        {1214567890, "Shopping list", 140, 0, 0, 0, 1, {3, 0, 0, 0, 0}, 3, 0, 1214569012},
        {1214600000, "Crème brûlée à la française", 200, 0, 1, 1, 0, {3, 7, 0, 0, 0}, 1, 0, 1214600500},
        {1214700000, "日本語のノート", 120, 0, 0, 0, 1, {12, 0, 0, 0, 0}, 5, 0, 1214569012},
        {1214800000, "Ideas 😀 𝄞", 100, 0, 0, 0, 1, {7, 12, 0, 0, 0}, 2, 1, 1214800001},
        {1214900000, "A title that is much longer than forty characters in all", 140, 0, 0, 0, 1,
         {0, 0, 0, 0, 0}, 4, 0, 1214900000},
        {1215000000, "Second deleted", 90, 1, 0, 0, 1, {3, 0, 0, 0, 0}, 3, 0, 1215000009},
        {1215100000, "Tagless", 100, 0, 0, 0, 1, {0, 0, 0, 0, 0}, 3, 0, 1215100000},
    };
    // The basic fixture yields eight records, two of them deleted, which gives TotalCount 6 and
    // DeletedCount 2.
    ASSERT_EQ(db.Notes().size(), std::size(expected))
        << "comments, blank lines and the line without a file name are skipped";
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        const CNoteRecord& n = db.Notes()[i];
        SCOPED_TRACE(e.title);
        EXPECT_EQ(n.m_noteId, e.id);
        EXPECT_EQ(n.m_title, e.title);
        EXPECT_EQ(n.m_fileName, std::to_string(e.id) + ".htm");
        EXPECT_EQ(db.NoteUrl(n), "file://" + t.dir.Path() + "/html/" + std::to_string(e.id) + ".htm");
        EXPECT_EQ(db.TextPath(n), t.dir.Path() + "/html/" + std::to_string(e.id) + ".txt");
        EXPECT_EQ(n.m_height, e.height);
        EXPECT_EQ(n.m_deleted, e.deleted);
        EXPECT_EQ(n.m_modified, e.modified);
        EXPECT_EQ(n.m_reserved, e.reserved);
        EXPECT_EQ(n.m_collapsed, e.collapsed);
        EXPECT_EQ(n.m_editable, e.editable);
        EXPECT_EQ(n.m_tagIds, e.tags);
        EXPECT_EQ(n.m_priority, e.priority);
        EXPECT_EQ(n.m_hasAlarm, e.hasAlarm);
        // The reminder flag is set but the alarm file has no reminder for it.
        EXPECT_EQ(n.m_alarmActive, 0);
        EXPECT_EQ(n.m_alarm, nullptr);
        EXPECT_EQ(n.m_searchHit, 0);
    }
    EXPECT_EQ(db.TotalCount(), 6);
    EXPECT_EQ(db.DeletedCount(), 2);

    // A complete settings file with tab entries in the current form is left as it was.
    EXPECT_EQ(ReadBytes(t.IniPath()), ReadBytes(FixturePath("basic/Quillnote.ini")));
    ASSERT_TRUE(db.WriteDatabase());
    // The rewrite follows the writer's layout, so it is compared with a separate fixture rather
    // than with the file that was loaded.
    EXPECT_EQ(ReadBytes(t.DbPath()), ReadBytes(FixturePath("basic_rewritten.db")));
}

TEST(DatabaseFile, ReadsEmptyAndMissingFiles)
{
    struct Case {
        const char* what;
        const char* fixture; // nullptr: no database file at all
    } cases[] = {{"a file of only FF FE", "only_bom"}, {"a missing file", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore t;
        if (c.fixture)
            t.UseFixture(c.fixture);
        ASSERT_TRUE(t.Load());
        EXPECT_TRUE(t.db->Notes().empty());
        EXPECT_EQ(t.db->TotalCount(), 0);
        EXPECT_EQ(t.db->DeletedCount(), 0);
        // In both cases Load leaves a database that holds only the two-byte mark.
        EXPECT_EQ(ReadBytes(t.DbPath()), "\xFF\xFE");
    }
}

TEST(DatabaseFile, LoadingTwiceLeavesSavCopiesEqualToTheFiles)
{
    CTestStore t;
    t.UseFixture("basic");
    ASSERT_TRUE(t.Load());
    ASSERT_TRUE(t.db->WriteDatabase()); // the file changes between the loads
    std::string db = ReadBytes(t.DbPath());
    ASSERT_TRUE(t.Reopen().Load());
    // The .sav copy is taken at the second load, so it matches the file written after the first
    // load.
    EXPECT_EQ(ReadBytes(t.DbPath() + ".sav"), db);
    EXPECT_EQ(ReadBytes(t.DbPath() + ".sav"), ReadBytes(t.DbPath()));
    EXPECT_EQ(ReadBytes(t.IniPath() + ".sav"), ReadBytes(t.IniPath()));
}

TEST(DatabaseFile, ParsesOneLineByTheReaderRules)
{
    struct Case {
        const char* what;
        std::string line;
        std::vector<int32_t> tagsDefined;
        bool kept;
        std::string title = {}, fileName = {};
        NoteId id = 0;
        int64_t modified = 0;
        uint32_t height = 0;
        int deleted = 0, priority = 0;
        TagSlots tags = {};
    };
    const NoteId now = CTestStore::kNow;
    // Fields may be missing, repeated or empty. Runs of commas count as one separator, any nonzero
    // flag reads as 1, and priority 259 keeps its low byte, 3. Tag ids not in the tag list are
    // dropped and the rest move left, and only the first five are kept. Missing ids and times
    // become now, and the height defaults to 100.
    const Case cases[] = {
        {"tags 3 and 7 defined", "T,1.htm,100,0,1,2,0,0,0,03-00-07-00-00,3,0", {3, 7}, true, "T", "1.htm", 1, 2,
         100, 0, 3, {3, 7, 0, 0, 0}},
        {"tag 3 undefined", "T,1.htm,100,0,1,2,0,0,0,03-00-07-00-00,3,0", {7}, true, "T", "1.htm", 1, 2, 100, 0, 3,
         {7, 0, 0, 0, 0}},
        {"more than five identifiers", "T,1.htm,100,0,1,2,0,0,0,1-2-3-4-5-6,3,0", {1, 2, 3, 4, 5, 6}, true, "T",
         "1.htm", 1, 2, 100, 0, 3, {1, 2, 3, 4, 5}},
        {"empty pieces in the tag field", "T,1.htm,100,0,1,2,0,0,0,--04---09-,3,0", {4, 9}, true, "T", "1.htm", 1, 2,
         100, 0, 3, {4, 9, 0, 0, 0}},
        {"missing fields keep the defaults", "Title only and file,5.htm", {}, true, "Title only and file", "5.htm",
         now, now, 100, 0, 3, {}},
        {"consecutive and leading separators count as one", ",,  Spaced  ,,, 7.htm ,,60", {}, true, "Spaced", "7.htm",
         now, now, 60, 0, 3, {}},
        {"nonzero flags read as 1, the priority keeps its low 8 bits", "T,1.htm,100,5,1,2,0,0,0,00,259,0", {}, true,
         "T", "1.htm", 1, 2, 100, 1, 3, {}},
        {"a file name keeps only its last path component", "T,../../etc/passwd,100", {}, true, "T", "passwd", now,
         now, 100, 0, 3, {}},
        {"backslashes separate path components too", "T,..\\..\\x.htm,100", {}, true, "T", "x.htm", now, now, 100,
         0, 3, {}},
        {"no file name: dropped", "Only a title", {}, false},
        {"a file name of '..': dropped", "T,..,100", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore t;
        CNoteDatabase& db = *t.db;
        db.UseFolder(t.dir.Path());
        // Tags must exist before the line is parsed, because slots that name an unknown tag are
        // cleared.
        for (int32_t id : c.tagsDefined)
            db.Tags().AddWithId("t" + std::to_string(id), id);
        db.ParseNoteLine(c.line);
        if (!c.kept) {
            EXPECT_TRUE(db.Notes().empty());
            EXPECT_EQ(db.TotalCount() + db.DeletedCount(), 0);
            continue;
        }
        ASSERT_EQ(db.Notes().size(), 1u);
        const CNoteRecord& n = db.Notes()[0];
        EXPECT_EQ(n.m_title, c.title);
        EXPECT_EQ(n.m_fileName, c.fileName);
        EXPECT_EQ(db.NoteUrl(n), "file://" + t.dir.Path() + "/html/" + c.fileName);
        EXPECT_EQ(n.m_noteId, c.id);
        EXPECT_EQ(n.m_modified, c.modified);
        EXPECT_EQ(n.m_height, c.height);
        EXPECT_EQ(n.m_deleted, c.deleted);
        EXPECT_EQ(n.m_priority, c.priority);
        EXPECT_EQ(n.m_tagIds, c.tags);
        // A deleted record counts in DeletedCount and a live one in TotalCount, never in both.
        EXPECT_EQ(c.deleted ? db.DeletedCount() : db.TotalCount(), 1);
    }
}

TEST(DatabaseFile, LinksRemindersOfLiveNotesOnly)
{
    struct Case {
        const char* what;
        const char* line;
        bool haveAlarm, alarmPending;
        bool linked, active;
        int hasAlarm;
    } cases[] = {
        {"a pending reminder", "T,10.htm,100,0,10,10,0,0,0,00,3,1", true, true, true, true, 1},
        {"a reminder with nothing pending", "T,10.htm,100,0,10,10,0,0,0,00,3,2", true, false, true, false, 2},
        {"the flag without a reminder", "T,10.htm,100,0,10,10,0,0,0,00,3,1", false, false, false, false, 1},
        {"a reminder but no flag", "T,10.htm,100,0,10,10,0,0,0,00,3,0", true, true, false, false, 0},
        {"a deleted note", "T,10.htm,100,1,10,10,0,0,0,00,3,1", true, true, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore t;
        if (c.haveAlarm)
            t.alarms.Add(10, 5000, c.alarmPending);
        t.db->ParseNoteLine(c.line);
        ASSERT_EQ(t.db->Notes().size(), 1u);
        const CNoteRecord& n = t.db->Notes()[0];
        EXPECT_EQ(n.m_alarm != nullptr, c.linked);
        EXPECT_EQ(n.m_alarmActive, c.active);
        EXPECT_EQ(n.m_hasAlarm, c.hasAlarm);
    }
}

TEST(DatabaseFile, TitlesRoundTrip)
{
    struct Case {
        // Commas come back as 0x201A and each line-break character as one blank, so CR LF gives
        // two. Blanks at either end are trimmed by the reader, titles of any length survive, and a
        // lone surrogate's bytes are kept.
        std::string title, readBack;
    } cases[] = {
        {"Crème brûlée, façade", "Crème brûlée\xE2\x80\x9A façade"},
        {"日本語のノート", "日本語のノート"},
        {"Grinning 😀 clef 𝄞 and 中", "Grinning 😀 clef 𝄞 and 中"},
        {std::string(300, 'L'), std::string(300, 'L')},
        {"  padded  ", "padded"}, // blanks at the ends are lost
        {"line\nbreak\r\nand\rmore", "line break  and more"},
        {"lone \xED\xA0\x80 surrogate", "lone \xED\xA0\x80 surrogate"}, // U+D800 kept as it came
        {"", ""},
    };
    CTestStore t;
    ASSERT_TRUE(t.Load());
    NoteId id = 100;
    for (const Case& c : cases)
        t.db->AppendNote(MakeNote(id++, c.title));
    ASSERT_TRUE(t.db->WriteDatabase());
    ASSERT_TRUE(t.Reopen().Load());
    ASSERT_EQ(t.db->Notes().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(t.db->Notes()[i].m_title, cases[i].readBack) << cases[i].title;
}

// A title that began with "#" or ";" was written at the start of its line,
// and the next load took the whole line for a comment: the note vanished from
// the database.
TEST(DatabaseFile, TitlesThatLookLikeCommentsKeepTheirNote)
{
    // A # or ; that opens a title, even after blanks or a tab, is written as its full-width form
    // so the line is not read as a comment. The leading blanks themselves are trimmed on load.
    const std::string titles[] = {"#1 priority", ";semicolon first", "  # after blanks", "\t;tab"};
    CTestStore t;
    ASSERT_TRUE(t.Load());
    NoteId id = 100;
    for (const std::string& title : titles)
        t.db->AppendNote(MakeNote(id++, title));
    ASSERT_TRUE(t.db->WriteDatabase());
    ASSERT_TRUE(t.Reopen().Load());
    ASSERT_EQ(t.db->Notes().size(), std::size(titles));
    EXPECT_EQ(t.db->Notes()[0].m_title, "\xEF\xBC\x83" "1 priority");       // U+FF03
    EXPECT_EQ(t.db->Notes()[1].m_title, "\xEF\xBC\x9B" "semicolon first");  // U+FF1B
    EXPECT_EQ(t.db->Notes()[2].m_title, "\xEF\xBC\x83 after blanks");
    EXPECT_EQ(t.db->Notes()[3].m_title, "\xEF\xBC\x9Btab");
    // Inside a title they stay as they are.
    EXPECT_EQ(SanitizeTitleForDatabase("C# and F#; notes"), "C# and F#; notes");
}

// A note whose title was empty was written as forty blanks; the reader trimmed
// them with the rest of the line and took the file name for the title and the
// height for the file name, so the note lost its page.
TEST(DatabaseFile, AnEmptyTitleKeepsTheRestOfItsLine)
{
    // The titles are empty or only blank, so after the reader trims them each is written as pure
    // padding.
    const std::string titles[] = {"", "   ", "\t"};
    CTestStore t;
    ASSERT_TRUE(t.Load());
    NoteId id = 100;
    for (const std::string& title : titles) {
        auto note = MakeNote(id, title);
        // Each height is id + 1000, so a field read one place off would show up as a wrong height,
        // file name or id.
        note->m_height = static_cast<uint32_t>(id++) + 1000;
        t.db->AppendNote(std::move(note));
    }
    ASSERT_TRUE(t.db->WriteDatabase());
    ASSERT_TRUE(t.Reopen().Load());
    ASSERT_EQ(t.db->Notes().size(), std::size(titles));
    for (size_t i = 0; i < std::size(titles); ++i) {
        const CNoteRecord& n = t.db->Notes()[i];
        EXPECT_EQ(n.m_title, "");
        EXPECT_EQ(n.m_fileName, std::to_string(100 + i) + ".htm");
        EXPECT_EQ(n.m_height, 1100 + i);
        EXPECT_EQ(n.m_noteId, static_cast<NoteId>(100 + i));
    }
}
