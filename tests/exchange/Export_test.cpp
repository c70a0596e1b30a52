// Exports of a store whose pages are as the editor saves them
// (tests/fixtures/exchange/store): the files, names and links they hold,
// and what they refuse to touch in the folder they write into.
#include <gtest/gtest.h>

#include "exchange/ExportFolder.h"
#include "tests/exchange/ExchangeTestKit.h"

using namespace exchange_test;

namespace {

// Points the test store at the saved pages under exchange/store and loads them; a failed load is
// recorded by EXPECT_TRUE, but the constructor still returns, so the test goes on and its own
// checks fail as well.
struct CFixtureStore : CTestStore {
    CFixtureStore()
    {
        UseFixture("exchange/store");
        EXPECT_TRUE(Load());
    }
};

// Builds the options from the arguments, runs one export with a fresh progress object, and returns
// the exporter's report. When `ok` is given, the run's result goes to the caller, which is how
// tests that expect a refusal avoid the failed expectation raised otherwise; a null `fs` leaves
// CNoteExport to pick its own file system.
CExportReport Export(CNoteDatabase& db, ExportFormat format, const std::string& folder, const std::string& tab = {},
                     IFileSystem* fs = nullptr, bool* ok = nullptr)
{
    CExportOptions options;
    options.format = format;
    options.folder = folder;
    options.tab = tab;
    CNoteExport exporter(db, options, fs);
    CCancellableProgress progress;
    const bool done = exporter.Run(progress);
    if (ok)
        *ok = done;
    else
        EXPECT_TRUE(done) << exporter.Report().failure;
    return exporter.Report();
}

// Every file below `root`, by relative path; the folders left out.
std::vector<std::string> FileNames(const std::string& root)
{
    std::vector<std::string> names;
    // FilesBelow gives each folder the value "<folder>" instead of contents; skipping those leaves
    // only files. The entries come keyed by path in a std::map, so names are sorted by byte:
    // ".quillnote-export" comes first, and "Shopping list (2)" comes before "Shopping list."
    // because a space sorts before a dot.
    for (const auto& [name, bytes] : FilesBelow(root))
        if (bytes != "<folder>")
            names.push_back(name);
    return names;
}

// The stem SafeFileStem makes of the title "Trip / plans: 2024?": the slash, the colon and the
// question mark each become an underscore, and the spaces stay.
const char* const kTrip = "Trip _ plans_ 2024_";

} // namespace

TEST(Export, HtmlWritesAPagePerLiveNoteWithItsFilesBesideItAndAnIndex)
{
    CFixtureStore store;
    CTempDir out;
    const CExportReport report = Export(*store.db, ExportFormat::Html, out / "notes");
    // Five pages. The two notes titled Shopping list take "Shopping list" and "Shopping list (2)",
    // and the title CON becomes "CON_", since CON is a reserved device name on Windows.
    EXPECT_EQ(report.exported.size(), 5u);
    EXPECT_TRUE(report.problems.empty());
    // Only the note with attachments gets a "_files" folder, named after its page's stem;
    // index.html and .quillnote-export sit beside the pages.
    EXPECT_EQ(FileNames(out / "notes"),
              (std::vector<std::string>{".quillnote-export", "CON_.html", "Shopping list (2).html", "Shopping list.html",
                                        std::string(kTrip) + ".html", std::string(kTrip) + "_files/dot.png",
                                        std::string(kTrip) + "_files/map.jpg", std::string(kTrip) + "_files/plan B.pdf",
                                        std::string(kTrip) + "_files/thm_map.jpg", "index.html",
                                        "日本語のノート \U0001F600.html"}));
    // The copies drop the store's NoteId prefix ("1600000001_") and must match the stored
    // attachments byte for byte; the thumbnail is not part of this comparison.
    for (const char* name : {"dot.png", "map.jpg", "plan B.pdf"})
        EXPECT_EQ(ReadBytes(out / "notes/" + std::string(kTrip) + "_files/" + name),
                  ReadBytes(FixturePath("exchange/store/html/bin/1600000001_") + name));

    // UTF-8, with the note's addresses leading to its own copies and to the other pages.
    const std::string trip = ReadBytes(out / "notes/" + std::string(kTrip) + ".html");
    // The folder name as links spell it: each space becomes %20, and the underscores stay as they
    // are.
    const std::string files = "Trip%20_%20plans_%202024__files/";
    const char* const expected[] = {
        "charset=UTF-8",
        "<title>Trip / plans: 2024?</title>",
        "<h1>Trip / plans: 2024?</h1>",
        "Tags: Work, Home \xC2\xB7 Priority: Critical \xC2\xB7 Created: 2020-09-13 12:26 UTC",
    };
    for (const char* text : expected)
        EXPECT_NE(trip.find(text), std::string::npos) << text << "\n" << trip;
    // The thumbnail is shown with a border and links to the full picture, both through the page's
    // own _files folder.
    EXPECT_NE(trip.find("<a href=\"" + files + "map.jpg\"><img border=\"1\" src=\"" + files + "thm_map.jpg\""),
              std::string::npos)
        << trip;
    EXPECT_NE(trip.find("href=\"" + files + "plan%20B.pdf\""), std::string::npos) << trip;
    // In HTML a pipe inside a table cell needs no escaping, unlike the Markdown export below.
    EXPECT_NE(trip.find("Paris | Nord"), std::string::npos);
    // No address may still point into the store's bin folder; all were rewritten to the copies.
    EXPECT_EQ(trip.find("bin/"), std::string::npos) << trip;
    const std::string other = ReadBytes(out / "notes/Shopping list (2).html");
    // A link to another note is rewritten to that note's exported page, percent-encoded.
    EXPECT_NE(other.find("<a href=\"Shopping%20list.html\">the first</a>"), std::string::npos) << other;
    // A line break inside a paragraph becomes <br>, and the Japanese and emoji title is kept
    // unchanged as the file name.
    EXPECT_NE(ReadBytes(out / "notes/日本語のノート \U0001F600.html").find("こんにちは<br>二行目"), std::string::npos);
}

TEST(Export, TheIndexListsTheNotesByTabInTheTabsOrder)
{
    CFixtureStore store;
    CTempDir out;
    // Exported straight into the temporary folder, so index.html sits at its top.
    Export(*store.db, ExportFormat::Html, out.Path());
    const std::string index = ReadBytes(out / "index.html");
    // Tabs in their order, each sorted by creation (sort order 6), then every note.
    const std::vector<std::string> order = {
        "<h2>Work</h2>",     "Trip / plans: 2024?", "日本語のノート \U0001F600", "<h2>Home</h2>",
        "Shopping list",     "Trip / plans: 2024?", "<h2>All Notes</h2>",   "Shopping list",
        "Trip / plans: 2024?", "Shopping list",     "日本語のノート \U0001F600", "CON",
    };
    // `at` moves past each match, so every entry must appear after the one before it, and a title
    // listed twice must match two different places.
    size_t at = 0;
    for (const std::string& text : order) {
        const size_t found = index.find(text, at);
        ASSERT_NE(found, std::string::npos) << text << " after " << at << "\n" << index;
        at = found + text.size();
    }
    // No entry titled Gone appears anywhere in the index.
    EXPECT_EQ(index.find("Gone"), std::string::npos);
    // A row gives tags, priority, then the created and modified times. The datetime attribute
    // keeps the seconds (12:26:41), while the shown text stops at the minute (12:26).
    EXPECT_NE(index.find("<td>Work, Home</td><td>Critical</td><td><time datetime=\"2020-09-13T12:26:41Z\">"
                         "2020-09-13 12:26 UTC</time></td><td><time datetime=\"2020-09-13T12:30:00Z\">"),
              std::string::npos)
        << index;
}

TEST(Export, ATabExportsOnlyItsNotesAndAMissingTabNothing)
{
    CFixtureStore store;
    CTempDir out;
    // Only the notes in the Work tab are exported, in the order the report lists them.
    const CExportReport report = Export(*store.db, ExportFormat::Markdown, out / "work", "Work");
    std::vector<std::string> titles;
    for (const CExportItem& item : report.exported)
        titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Trip / plans: 2024?", "日本語のノート \U0001F600"}));

    bool ok = true;
    // An unknown tab makes Run return false with tabMissing set, and the target folder is never
    // created.
    const CExportReport missing = Export(*store.db, ExportFormat::Html, out / "none", "No such tab", nullptr, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(missing.tabMissing);
    EXPECT_FALSE(fs::exists(out / "none"));
}

TEST(Export, MarkdownHasFrontMatterPipeTablesTasksAndItsFilesInAttachments)
{
    CFixtureStore store;
    CTempDir out;
    // Markdown goes into the temporary folder itself, so attachments/ appears at the top level.
    Export(*store.db, ExportFormat::Markdown, out.Path());
    // Attachments go under attachments/<page stem>/; unlike the HTML export, no thm_ file is
    // written.
    EXPECT_EQ(FileNames(out.Path()),
              (std::vector<std::string>{".quillnote-export", "CON_.md", "Shopping list (2).md", "Shopping list.md",
                                        std::string(kTrip) + ".md", "attachments/" + std::string(kTrip) + "/dot.png",
                                        "attachments/" + std::string(kTrip) + "/map.jpg",
                                        "attachments/" + std::string(kTrip) + "/plan B.pdf",
                                        "日本語のノート \U0001F600.md"}));
    // The front matter holds the title, tags, priority and ISO times to the second. In the body, a
    // literal * or _ and a leading "1." are backslash-escaped so they stay text, and tasks become
    // "- [ ]" and "- [x]" items.
    EXPECT_EQ(ReadBytes(out / "Shopping list.md"), "---\n"
                                                    "title: \"Shopping list\"\n"
                                                    "tags: [\"Home\"]\n"
                                                    "priority: Medium\n"
                                                    "created: 2020-09-13T12:26:40Z\n"
                                                    "modified: 2020-09-13T12:28:20Z\n"
                                                    "---\n"
                                                    "\n"
                                                    "Milk\n"
                                                    "\n"
                                                    "**Eggs** & *bread* 2\\*3\\_4\n"
                                                    "\n"
                                                    "- [ ] butter\n"
                                                    "- [x] jam\n"
                                                    "\n"
                                                    "1\\. not a list\n");
    const std::string trip = ReadBytes(out / (std::string(kTrip) + ".md"));
    // Links to attachments percent-encode the spaces in the folder name too.
    const std::string files = "attachments/Trip%20_%20plans_%202024_/";
    // The thumbnail that links its picture is the picture.
    EXPECT_NE(trip.find("See ![map.jpg](" + files + "map.jpg) and [plan B.pdf](" + files + "plan%20B.pdf)"),
              std::string::npos)
        << trip;
    // A pipe inside a cell is escaped as \| so the row keeps its two columns.
    EXPECT_NE(trip.find("| Day | Place |\n| --- | --- |\n| 1 | Paris \\| Nord |\n"), std::string::npos) << trip;
    // A picture with no title gets an empty alt text.
    EXPECT_NE(trip.find("![](" + files + "dot.png)"), std::string::npos) << trip;
    EXPECT_NE(trip.find("title: \"Trip / plans: 2024?\"\ntags: [\"Work\", \"Home\"]\npriority: Critical\n"),
              std::string::npos);
    // Links between notes point at the sibling .md file.
    EXPECT_NE(ReadBytes(out / "Shopping list (2).md").find("[the first](Shopping%20list.md)"), std::string::npos);
    const std::string cjk = ReadBytes(out / "日本語のノート \U0001F600.md");
    // A line break becomes a backslash before the newline, and a code block is fenced so its runs
    // of spaces and its indentation are kept.
    EXPECT_NE(cjk.find("## 見出し\n\nこんにちは\\\n二行目\n\n```\ncode  with   blanks\n  indented\n```\n"),
              std::string::npos)
        << cjk;
    // Underline has no Markdown form, so it stays as inline HTML inside the quote.
    EXPECT_NE(ReadBytes(out / "CON_.md").find("> quoted <u>underlined</u>"), std::string::npos);
}

// The folder may hold the user's own files and links: none is replaced, and
// nothing is written through a link; a second export replaces its own files.
TEST(Export, FilesTheExportDidNotWriteAreNeverReplacedNorLinksFollowed)
{
    CFixtureStore store;
    CTempDir out, elsewhere;
    // A file of the user's, under the name the first Shopping list note would take.
    WriteBytes(out / "Shopping list.md", "the user's own");
    // attachments is a link to another folder; the export must write through neither the link nor
    // into its target.
    fs::create_directory_symlink(elsewhere.Path(), out / "attachments");
    Export(*store.db, ExportFormat::Markdown, out.Path());
    EXPECT_EQ(ReadBytes(out / "Shopping list.md"), "the user's own");
    // Each Shopping list note moves one name up, to (2) and (3), around the user's file.
    EXPECT_NE(ReadBytes(out / "Shopping list (2).md").find("Milk"), std::string::npos);
    EXPECT_NE(ReadBytes(out / "Shopping list (3).md").find("The other one"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
    // The attachments go to the next free folder name, and the notes' links follow them, encoded
    // as attachments%20%282%29.
    EXPECT_TRUE(fs::exists(out / ("attachments (2)/" + std::string(kTrip) + "/map.jpg")));
    // The links in the notes lead to where the files went.
    EXPECT_NE(ReadBytes(out / (std::string(kTrip) + ".md")).find("](attachments%20%282%29/Trip"), std::string::npos);

    // Again into the same folder: the export's own files are replaced, no new names.
    const auto before = FileNames(out.Path());
    // A file the export itself wrote, changed by someone else; the next run must still treat it as
    // its own and overwrite it.
    WriteBytes(out / "Shopping list (2).md", "stale");
    Export(*store.db, ExportFormat::Markdown, out.Path());
    // The same set of names: nothing was pushed on to (4) or to attachments (3).
    EXPECT_EQ(FileNames(out.Path()), before);
    EXPECT_NE(ReadBytes(out / "Shopping list (2).md").find("Milk"), std::string::npos);
    EXPECT_EQ(ReadBytes(out / "Shopping list.md"), "the user's own");
}

// A write refused part-way: the file that was there stays whole, and the
// export says it failed.
TEST(Export, AWriteThatFailsLeavesTheOldFileWhole)
{
    CFixtureStore store;
    CTempDir out;
    // A first export fills the folder, so every later run replaces files that already exist.
    Export(*store.db, ExportFormat::Markdown, out.Path());
    const auto before = FilesBelow(out.Path());
    // With no failure set, this file system only counts the writes a full run makes.
    CFailingFileSystem counting;
    Export(*store.db, ExportFormat::Markdown, out.Path(), {}, &counting);
    ASSERT_GT(counting.writes, 8);
    // Each run fails exactly one write, from the first to the last. Each must report the injected
    // error and leave every file's bytes as the first export left them.
    for (int write = 1; write <= counting.writes; ++write) {
        SCOPED_TRACE(write);
        CFailingFileSystem failing;
        failing.failWriteOnly = write;
        bool ok = true;
        const CExportReport report = Export(*store.db, ExportFormat::Markdown, out.Path(), {}, &failing, &ok);
        EXPECT_FALSE(ok);
        EXPECT_NE(report.failure.find("injected failure"), std::string::npos) << report.failure;
        ExpectSameFiles(FilesBelow(out.Path()), before);
    }
}

TEST(Export, SafeFileStemsKeepToEverySystemsRules)
{
    // Forbidden characters, tabs and newlines become underscores. Leading and trailing dots and
    // spaces are trimmed, so "../../etc/passwd" becomes "_.._etc_passwd". An empty result becomes
    // Untitled. Device names, even with an extension (LPT1.txt), get a trailing underscore. COM10,
    // outside COM1 to COM9, stays as it is, and so does non-ASCII text.
    const std::pair<const char*, const char*> cases[] = {
        {"Plain", "Plain"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"  .hidden. ", "hidden"},
        {"", "Untitled"},
        {"...", "Untitled"},
        {"con", "con_"},
        {"LPT1.txt", "LPT1.txt_"},
        {"COM10", "COM10"},
        {"tab\there\nline", "tab_here_line"},
        {"Crème brûlée \U0001F600", "Crème brûlée \U0001F600"},
    };
    for (const auto& [title, stem] : cases)
        EXPECT_EQ(SafeFileStem(title), stem) << title;
    // Cut at 120 bytes, never inside a character.
    const std::string longTitle(50, 'a');
    // 50 letters, 40 NUL bytes and nine bytes of three-byte characters make 99 bytes, which is
    // under the limit. The result keeps all 99, so each NUL is replaced by one byte rather than
    // dropped.
    const std::string cut = SafeFileStem(longTitle + std::string(40, '\0') + "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    EXPECT_LE(SafeFileStem(std::string(200, 'x') + "\xE6\x97\xA5").size(), 120u);
    // 119 + 3 = 122 bytes is over 120. The character would straddle the cut, so it is dropped
    // whole and 119 bytes remain.
    EXPECT_EQ(SafeFileStem(std::string(119, 'x') + "\xE6\x97\xA5"), std::string(119, 'x'));
    EXPECT_EQ(cut.size(), 99u);
}
