// Tomboy and Gnote notes written by hand as those programs keep them.
#include <gtest/gtest.h>

#include "exchange/ExchangeTime.h"
#include "tests/exchange/ExchangeTestKit.h"

using namespace exchange_test;

namespace {

// Each test gets its own fixture, so SetUp imports the whole "tomboy/notes" fixture folder into a
// fresh empty store before every test body, and the tests read only `store` and `report`.
struct CTomboyImported : ::testing::Test {
    void SetUp() override { report = Import(*store.db, ImportFormat::Tomboy, {Fixture("tomboy/notes")}); }
    CImportStore store;
    CImportReport report;
};

} // namespace

TEST_F(CTomboyImported, NotesComeInAndTemplatesSyncFoldersAndBackupsDoNot)
{
    std::vector<std::string> titles;
    for (const CImportItem& item : report.imported)
        titles.push_back(item.title);
    // Exactly these two notes, in this order; a note imported twice or from a sync or backup
    // folder would lengthen the list.
    EXPECT_EQ(titles, (std::vector<std::string>{"Tomboy & Gnote", "Second Note"}));
    // The template is named; what is not a note is named with the parser's reason.
    ASSERT_EQ(report.skipped.size(), 2u);
    EXPECT_EQ(report.skipped[0].title, "New Note Template");
    EXPECT_NE(report.skipped[0].reason.find("template"), std::string::npos);
    // This entry is named by its source path, since a file that is not well-formed has no title to
    // give.
    EXPECT_NE(report.skipped[1].source.find("broken.note"), std::string::npos);
    EXPECT_NE(report.skipped[1].reason.find("not well-formed XML"), std::string::npos);
    // The revisions of a sync folder, its manifest and the backups are not read at all.
    for (const CImportItem& item : report.skipped)
        EXPECT_EQ(item.source.find("/0/"), std::string::npos) << item.source;
    // Their titles must be missing from the store too, not just from the report.
    EXPECT_EQ(NoteTitled(*store.db, "A synced revision"), nullptr);
    EXPECT_EQ(NoteTitled(*store.db, "A backup"), nullptr);
}

TEST_F(CTomboyImported, DatesWithSevenDecimalsAndAnOffsetGiveTheRightSecond)
{
    // (title, created, changed): offsets applied, fractions after "." or "," dropped.
    const struct {
        const char* title;
        const char* created;
        const char* changed;
    } cases[] = {
        {"Tomboy & Gnote", "2013-07-30T20:52:04Z", "2013-08-01T08:00:00Z"},
        {"Second Note", "2013-07-29T12:00:00Z", "2013-07-29T13:00:00Z"},
    };
    for (const auto& c : cases) {
        const CNoteRecord* note = NoteTitled(*store.db, c.title);
        ASSERT_NE(note, nullptr) << c.title;
        // The note's NoteId is its creation second; dereferencing the parse result relies on these
        // literal strings always parsing.
        EXPECT_EQ(note->m_noteId, *ParseExchangeTime(c.created)) << c.title;
        EXPECT_EQ(note->m_modified, *ParseExchangeTime(c.changed)) << c.title;
    }
}

TEST_F(CTomboyImported, TheMarkupBecomesHtmlAndTheTitleLineIsNotRepeated)
{
    const CNoteRecord* note = NoteTitled(*store.db, "Tomboy & Gnote");
    const CNoteRecord* second = NoteTitled(*store.db, "Second Note");
    ASSERT_TRUE(note && second);
    // Only the page body is searched, so the page's head and title cannot satisfy a case.
    const std::string body = BodyOf(PageOf(*store.db, *note));
    // (what the note's text has, what the page shows)
    const std::pair<const char*, std::string> cases[] = {
        {"bold", "<b>bold</b>"},
        {"italic", "<i>italic</i>"},
        {"strikethrough", "<s>gone</s>"},
        {"highlight", "<span style=\"background-color: #ffff00\">marked</span>"},
        {"monospace", "<tt>code</tt>"},
        {"size:large", "<font size=\"4\">big</font>"},
        {"list, its items' line breaks their ends", "<ul><li>one</li><li>two</li></ul>"},
        {"link:internal to a note of the import", "<a href=\"" + std::to_string(second->m_noteId) + ".htm\">Second Note</a>"},
        {"link:url", "<a href=\"https://example.org/x?a=1&amp;b=2\">https://example.org/x?a=1&amp;b=2</a>"},
        {"a line break", ".<br>Last line"},
    };
    for (const auto& [what, html] : cases)
        EXPECT_NE(body.find(html), std::string::npos) << what << "\n" << body;
    // The escaped title must not appear in the body, which shows that the first line of the note's
    // text, its title, was dropped.
    EXPECT_EQ(body.find("Tomboy &amp; Gnote"), std::string::npos) << body;
    // The body begins with a line break and then the second note's first line of text, with no
    // title line before it.
    EXPECT_TRUE(BodyOf(PageOf(*store.db, *second)).starts_with("\r\nWritten with a comma"));
    // The plain text joins lines with "\r\n", keeps the link texts and has "&" unescaped.
    EXPECT_EQ(TextOf(*store.db, *note),
              "Some bold and italic, gone, marked, code, big.\r\none\r\ntwo\r\nSee Second Note and "
              "https://example.org/x?a=1&b=2.\r\nLast line");
}

TEST_F(CTomboyImported, NotebooksAndTagsBecomeTagsAndSystemTagsDoNot)
{
    const CNoteRecord* note = NoteTitled(*store.db, "Tomboy & Gnote");
    ASSERT_NE(note, nullptr);
    // The notebook name and the tag come back as two ordinary tags, compared in this order.
    EXPECT_EQ(TagNames(*store.db, *note), (std::vector<std::string>{"Work", "urgent"}));
    // Second Note's expected tag list is empty.
    EXPECT_TRUE(TagNames(*store.db, *NoteTitled(*store.db, "Second Note")).empty());
}

TEST(TomboyImport, ASingleNoteFileIsReadAndAFolderWithoutNotesIsNamed)
{
    CImportStore store;
    CTempDir empty;
    // A single .note file and an empty folder are given in one call; the file is read and the
    // folder is reported.
    const CImportReport report = Import(*store.db, ImportFormat::Tomboy,
                                        {Fixture("tomboy/notes/1c7a1d4e-0002.note"), empty.Path()});
    ASSERT_EQ(report.imported.size(), 1u);
    EXPECT_EQ(report.imported[0].title, "Second Note");
    ASSERT_EQ(report.skipped.size(), 1u);
    // The skipped source is the folder's path exactly as it was given.
    EXPECT_EQ(report.skipped[0].source, empty.Path());
    EXPECT_EQ(report.skipped[0].reason, "no .note files in it");
}

// Entities that multiply when their text is taken ("billion laughs") are
// never expanded: a note with a document type declaration is no Tomboy note.
// (The parser itself refuses entities nested deep; one that is not is
// refused all the same.)
TEST(TomboyImport, ANoteThatDeclaresEntitiesIsRefusedUnread)
{
    const struct {
        // With `last` at 'j' there are nine levels above 'a', so a full expansion of `&j;` would
        // be 10 × 10^9 = 10^10 characters.
        char last; // entities 'a' to `last`, each ten of the one before
        const char* reason;
    } cases[] = {{'a', "document type declaration"}, {'j', ""}};
    for (const auto& c : cases) {
        CTempDir source;
        std::string dtd = "<!DOCTYPE note [<!ENTITY a \"aaaaaaaaaa\">";
        // For 'a' this loop does not run, so only the single entity without nesting is declared.
        for (char e = 'b'; e <= c.last; ++e) {
            std::string refs;
            for (int i = 0; i < 10; ++i)
                refs += std::string("&") + static_cast<char>(e - 1) + ";";
            dtd += std::string("<!ENTITY ") + e + " \"" + refs + "\">";
        }
        dtd += "]>";
        // The deepest entity is referenced in both the title and the content, so reading either
        // would trigger the full expansion.
        const std::string ref = std::string("&") + c.last + ";";
        WriteBytes(source / "laughs.note",
                   "<?xml version=\"1.0\"?>" + dtd +
                       "<note version=\"0.3\" xmlns=\"http://beatniksoftware.com/tomboy\"><title>" + ref +
                       "</title><text><note-content>" + ref + "</note-content></text></note>");
        CImportStore store;
        const CImportReport report = Import(*store.db, ImportFormat::Tomboy, {source.Path()});
        EXPECT_TRUE(report.imported.empty()) << c.last;
        ASSERT_EQ(report.skipped.size(), 1u) << c.last;
        EXPECT_NE(report.skipped[0].reason.find(c.reason), std::string::npos) << report.skipped[0].reason;
    }
}
