// A folder of Markdown and text files as plain-folder notes programs keep
// it, written by hand, imported with its modification times set.
#include <gtest/gtest.h>

#include "exchange/ExchangeTime.h"
#include "exchange/Md5.h"
#include "tests/exchange/ExchangeTestKit.h"

using namespace exchange_test;

namespace {

// The modification time given to the first fixture file; each later file gets one second more.
constexpr int64_t kFileTime = 1650000000;

// Every test starts from a fresh copy of the Markdown fixtures with known file times, imported
// once into an empty store with "From files" as the tag passed to Import; the tests only read the
// report and the store.
struct CMarkdownImported : ::testing::Test {
    void SetUp() override
    {
        // The fixtures are copied so that file times can be set without touching the originals.
        fs::copy(Fixture("markdown"), source.Path(), fs::copy_options::recursive);
        // Git keeps no file times: each file gets its own, a second apart.
        int64_t t = kFileTime;
        // This order fixes the times: Plan.md gets kFileTime, and utf16.txt gets kFileTime + 5.
        for (const char* rel : {"notes/Plan.md", "notes/Heading.md", "notes/sub/Other.md", "notes/sub/deeper/Deep.txt",
                                "notes/latin1.txt", "notes/utf16.txt"})
            SetModified(source / rel, t++);
        report = Import(*store.db, ImportFormat::Markdown, {source / "notes"}, "From files");
    }
    // Looks a note up by title. A missing note fails the expectation and yields a shared, empty
    // static record, so the calling test goes on instead of dereferencing null.
    const CNoteRecord& Note(std::string_view title)
    {
        const CNoteRecord* note = NoteTitled(*store.db, title);
        EXPECT_NE(note, nullptr) << title;
        static CNoteRecord none;
        return note ? *note : none;
    }
    CTempDir source;
    CImportStore store;
    CImportReport report;
};

} // namespace

TEST_F(CMarkdownImported, TitlesComeFromFrontMatterHeadingOrFileName)
{
    // (title, from where, NoteId, modified)
    const struct {
        const char* title;
        const char* from;
        int64_t id;
        int64_t modified;
    } cases[] = {
        {"Project plan", "front matter title and created", *ParseExchangeTime("2020-01-02T03:04:05Z"), kFileTime},
        {"Setext Title", "the first block, a heading", kFileTime + 1, kFileTime + 1},
        {"Other", "the file name", kFileTime + 2, kFileTime + 2},
        {"Deep", "a text file's name", kFileTime + 3, kFileTime + 3},
        {"latin1", "a text file's name", kFileTime + 4, kFileTime + 4},
        {"utf16", "a text file's name", kFileTime + 5, kFileTime + 5},
    };
    // The NoteId comes from the front matter's created time when there is one, otherwise from the
    // file's time; modified is the file's time in every case here. For example, Other.md, third in
    // SetUp, gets kFileTime + 2 for both.
    for (const auto& c : cases) {
        const CNoteRecord& note = Note(c.title);
        EXPECT_EQ(note.m_noteId, c.id) << c.from;
        EXPECT_EQ(note.m_modified, c.modified) << c.from;
    }
    EXPECT_EQ(report.imported.size(), 6u);
    EXPECT_EQ(Note("Project plan").m_priority, 2); // "priority: High"
    // The heading that gave the title is not repeated; the others stay.
    EXPECT_EQ(BodyOf(PageOf(*store.db, Note("Setext Title"))).find("Setext"), std::string::npos);
    EXPECT_NE(BodyOf(PageOf(*store.db, Note("Project plan"))).find("<h1>Goals</h1>"), std::string::npos);
}

TEST_F(CMarkdownImported, FoldersAndFrontMatterGiveTags)
{
    // Every note carries the "From files" tag. A folder below the imported one adds its relative
    // path ("sub/deeper") as a tag, and front matter adds its own tags.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"Project plan", {"From files", "project", "two\xE2\x80\x9A words"}},
        {"Other", {"From files", "sub"}},
        {"Deep", {"From files", "sub/deeper"}},
        {"Setext Title", {"From files"}},
    };
    for (const auto& [title, tags] : cases)
        EXPECT_EQ(TagNames(*store.db, Note(title)), tags) << title;
}

TEST_F(CMarkdownImported, MarkdownBecomesHtmlWithGithubsTablesStrikethroughAndTasks)
{
    const CNoteRecord& plan = Note("Project plan");
    const std::string body = BodyOf(PageOf(*store.db, plan));
    // Tasks come out as list items led by a box character rather than as form inputs.
    const std::pair<const char*, const char*> cases[] = {
        {"strong", "<strong>bold</strong>"},
        {"strikethrough", "<del>struck</del>"},
        {"an open task", "<li>\xE2\x98\x90 open task</li>"},
        {"a done task", "<li>\xE2\x98\x91 done task</li>"},
        {"a table's header", "<th>Step</th>"},
        {"a table's cell", "<td>me</td>"},
    };
    for (const auto& [what, html] : cases)
        EXPECT_NE(body.find(html), std::string::npos) << what << "\n" << body;
    // Nothing executable or interactive from the source is carried over.
    EXPECT_EQ(body.find("script"), std::string::npos) << body;
    EXPECT_EQ(body.find("<input"), std::string::npos) << body;
}

TEST_F(CMarkdownImported, LinkedPicturesAndFilesAreCopiedAndLinksBetweenNotesLeadToTheNotes)
{
    const CNoteRecord& plan = Note("Project plan");
    const CNoteRecord& other = Note("Other");
    const std::string id = std::to_string(plan.m_noteId);
    EXPECT_EQ(BinFilesOf(store.Bin(), plan.m_noteId),
              (std::vector<std::string>{id + "_diagram one.png", id + "_spec.pdf"}));
    EXPECT_EQ(ReadBytes(store.Bin() + "/" + id + "_diagram one.png"), ReadBytes(source / "notes/images/diagram one.png"));
    const std::string body = BodyOf(PageOf(*store.db, plan));
    // The page refers to the picture with its space percent-encoded and a border of 0.
    EXPECT_NE(body.find("<img border=\"0\" src=\"bin/" + id + "_diagram%20one.png\">"), std::string::npos) << body;
    EXPECT_NE(body.find("<a href=\"bin/" + id + "_spec.pdf\">the spec</a>"), std::string::npos) << body;
    // A link to another imported Markdown file becomes that note's page, "<NoteId>.htm", in both
    // directions.
    EXPECT_NE(body.find("<a href=\"" + std::to_string(other.m_noteId) + ".htm\">other note</a>"), std::string::npos);
    EXPECT_NE(BodyOf(PageOf(*store.db, other)).find("<a href=\"" + id + ".htm\">link back</a>"), std::string::npos);
    // A link out of the folder imported copies nothing from there.
    EXPECT_NE(body.find("<a href=\"../outside.txt\">outside</a>"), std::string::npos) << body;
    // Scans the warnings for one on Project plan about the link that leads outside.
    bool warned = false;
    for (const CImportItem& item : report.warnings)
        warned = warned || (item.title == "Project plan" && item.reason.find("leads out of the folder") != std::string::npos);
    EXPECT_TRUE(warned);
}

TEST_F(CMarkdownImported, TextFilesInEveryEncodingComeInAndWhatIsNotTextIsNamed)
{
    // Latin-1 and UTF-16 files are converted to UTF-8.
    EXPECT_EQ(TextOf(*store.db, Note("latin1")), "Caf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC 5");
    EXPECT_EQ(TextOf(*store.db, Note("utf16")), "UTF-16 text: \xC2\xBD \xE2\x9C\x93");
    // A plain text file keeps its text as written: single newlines become <br>, a blank line
    // starts a new paragraph, and markup is escaped rather than applied.
    EXPECT_EQ(BodyOf(PageOf(*store.db, Note("Deep"))),
              "\r\n<p>Line one<br>line two</p><p>A second paragraph &lt;b&gt;not bold&lt;/b&gt;</p>\r\n");
    std::vector<std::string> skipped;
    // Files the reader judged not to be text are listed as skipped with that reason, binary.txt
    // first and then neither.txt.
    for (const CImportItem& item : report.skipped) {
        skipped.push_back(std::string(fs::path(item.source).filename()));
        EXPECT_NE(item.reason.find("not a text file"), std::string::npos) << item.source;
    }
    EXPECT_EQ(skipped, (std::vector<std::string>{"binary.txt", "neither.txt"}));
    // Hidden files and the attachments folder hold no notes.
    EXPECT_EQ(NoteTitled(*store.db, "Hidden"), nullptr);
    EXPECT_EQ(NoteTitled(*store.db, "readme"), nullptr);
}

// A JPEG whose headers read and whose data is cut off: the page is written
// with the size its headers give, and the picture stands as its own thumbnail.
TEST(MarkdownImport, APictureThatDoesNotDecodeIsItsOwnThumbnail)
{
    CTempDir source;
    // A real JPEG from the store fixtures; dropping its last 60 bytes keeps the headers but leaves
    // the image data short.
    const std::string jpeg = ReadBytes(Fixture("store/html/bin/1600000001_map.jpg"));
    WriteBytes(source / "cut.jpg", jpeg.substr(0, jpeg.size() - 60));
    WriteBytes(source / "whole.jpg", jpeg);
    WriteBytes(source / "Pictures.md", "![](cut.jpg) ![](whole.jpg)\n");
    CImportStore store;
    const CImportReport report = Import(*store.db, ImportFormat::Markdown, {source.Path()});
    ASSERT_EQ(report.imported.size(), 1u);
    const NoteId id = report.imported[0].noteId;
    const std::string prefix = store.Bin() + "/" + std::to_string(id);
    // The cut picture's thumbnail is its own bytes. The whole picture gets a new JPEG thumbnail,
    // different from the source but starting with the JPEG start-of-image marker.
    EXPECT_EQ(ReadBytes(prefix + "_thm_cut.jpg"), jpeg.substr(0, jpeg.size() - 60));
    EXPECT_NE(ReadBytes(prefix + "_thm_whole.jpg"), jpeg);
    EXPECT_TRUE(ReadBytes(prefix + "_thm_whole.jpg").starts_with("\xFF\xD8"));
    const std::string body = BodyOf(PageOf(*store.db, *store.db->FindNoteById(id)));
    // The width and height written come from the cut file's headers.
    EXPECT_NE(body.find("src=\"bin/" + std::to_string(id) + "_thm_cut.jpg\" width=\"64\" height=\"48\""),
              std::string::npos)
        << body;
    // Only the cut picture raises a warning, filed under the note's title.
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_EQ(report.warnings[0].title, "Pictures");
    EXPECT_NE(report.warnings[0].reason.find("is its own thumbnail"), std::string::npos) << report.warnings[0].reason;
}

// Not a JPEG at all, whatever its name: Insert's own fallback, the picture
// itself 100 pixels wide, and a warning.
TEST(MarkdownImport, APictureWithoutJpegHeadersIsShownItselfAsInsertDoes)
{
    CTempDir source;
    // A .jpg name on bytes that are not a picture.
    WriteBytes(source / "fake.jpg", "not a picture");
    WriteBytes(source / "Fake.md", "![](fake.jpg)\n");
    CImportStore store;
    const CImportReport report = Import(*store.db, ImportFormat::Markdown, {source.Path()});
    ASSERT_EQ(report.imported.size(), 1u);
    const std::string id = std::to_string(report.imported[0].noteId);
    const std::string body = BodyOf(PageOf(*store.db, *store.db->FindNoteById(report.imported[0].noteId)));
    // The page links the file and shows it itself at width 100, with a border.
    EXPECT_NE(body.find("<a href=\"bin/" + id + "_fake.jpg\"><img border=\"1\" src=\"bin/" + id +
                        "_fake.jpg\" width=\"100\"></a>"),
              std::string::npos)
        << body;
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_NE(report.warnings[0].reason.find("not a JPEG picture"), std::string::npos) << report.warnings[0].reason;
    // Only the copied file is in the bin; no thm_ file was made.
    EXPECT_EQ(BinFilesOf(store.Bin(), report.imported[0].noteId), std::vector<std::string>{id + "_fake.jpg"});
}
