/*
 * Checks the HTML that the note insert commands build. Tables come from a row, column, border and
 * colour spec, and hyperlinks from a URL type and name. Also checked are the date-and-time text,
 * the link-or-copy choice for dropped files, and file insertion through CFileInserter. The pure
 * builders are called directly with a CFixedClock. File insertion runs against a CTestStore whose
 * storage folder name has a blank, so the tests also check that the blank is percent-encoded.
 * CAnsweringMessages records every message and answers questions from a queue, and a lambda
 * replaces the thumbnail maker so tests can see its arguments and force it to fail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <sys/stat.h>

#include "notes/FileInserter.h"
#include "notes/InsertHtml.h"
#include "notes/NoteSaveText.h"
#include "platform/TextCodec.h"
#include "store/StoreUrl.h"
#include "tests/store/StoreTestKit.h"

namespace {

// Note id given to InsertFileSettingsFor; each copied file lands in the bin as this number, an
// underscore and the source name, e.g. 1700000000_plan.pdf.
constexpr NoteId kNote = 1700000000;

// Records every message and answers the questions from a script (Yes when it runs out).
class CAnsweringMessages : public IUserMessages {
public:
    // One recorded ShowMessage call, kept so tests can check its text, caption, buttons and icon.
    struct Shown {
        std::string text, caption;
        MsgButtons buttons;
        MsgIcon icon;
    };
    // Ok-only messages are recorded and answered Ok without taking from the queue, so the scripted
    // answers line up with the questions alone.
    MsgResult ShowMessage(const std::string& text, const std::string& caption, MsgButtons buttons,
                          MsgIcon icon) override
    {
        shown.push_back({text, caption, buttons, icon});
        if (buttons == MsgButtons::Ok)
            return MsgResult::Ok;
        // An empty queue answers Yes, so tests that set no answers go down the overwrite path.
        if (answers.empty())
            return MsgResult::Yes;
        // Answers are used front first, one per question.
        MsgResult answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Scripted answers for the YesNo questions; tests refill it before each InsertFile that may
    // ask.
    std::deque<MsgResult> answers;
    // Every message in call order, the Ok ones included.
    std::vector<Shown> shown;
};

// --- table -----------------------------------------------------------------

TEST(InsertTable, ThreeByTwoGrayAndWhiteIsExact)
{
    // The clock value becomes the table id, here id="table1214567890", so a fixed clock makes the
    // whole HTML exact.
    CFixedClock clock(1214567890);
    CTableSpec spec;
    spec.rows = 3;
    spec.columns = 2;
    spec.border = 1;
    // Format 0 takes fixed colours: the note font and page colours passed here do not show up in
    // its cells.
    spec.colours = TableFormatColours(0, 0x00332211, 0x00CCFFFF);
    const std::string header = "<td bgcolor=\"#c0c0c0\"><font color=\"000000\">&nbsp;</td>";
    const std::string white = "<td bgcolor=\"#ffffff\"><font color=\"000000\">&nbsp;</td>";
    // The first row takes the header colours and the other two the body colours, and an empty
    // paragraph follows the table.
    EXPECT_EQ(TableHtml(spec, clock),
              "<table border=\"1\" width=\"99%\" id=\"table1214567890\" style=\"border-collapse: collapse\" "
              "bordercolor=\"#000000\">"
              "<tr>" + header + header + "</tr><tr>" + white + white + "</tr><tr>" + white + white + "</tr>"
              "</table><p>&nbsp;</p>");
}

TEST(InsertTable, EachFormatColoursHeaderAndBody)
{
    // The note colours of the settings: text 0x112233 and page 0xffffcc as Windows values.
    const uint32_t font = 0x00332211, page = 0x00CCFFFF;
    // Formats 2 to 5 take the body colours from the note's text and page colours with the bytes
    // reversed, as 0x00332211 becomes 112233; formats 0, 1 and 6 use fixed ones.
    struct Case {
        size_t format;
        const char* header; // "<background>/<font>"
        const char* body;
    } cases[] = {
        {0, "c0c0c0/000000", "ffffff/000000"},
        {1, "808080/ffffff", "c0c0c0/000000"},
        {2, "c0c0c0/000000", "ffffcc/112233"},
        {3, "ffffff/000000", "ffffcc/112233"},
        {4, "0000ff/ffffff", "ffffcc/112233"},
        {5, "000000/ffffff", "ffffcc/112233"},
        {6, "c0c0c0/000000", "ffffff/000000"}, // no such format: the first
    };
    // Splits a "c0c0c0/000000" string into the background, substr(0, 6), and the font, substr(7),
    // skipping the slash at index 6.
    auto cell = [](std::string_view colours) {
        return "<td bgcolor=\"#" + std::string(colours.substr(0, 6)) + "\"><font color=\"" +
               std::string(colours.substr(7)) + "\">&nbsp;</td>";
    };
    CFixedClock clock(5);
    for (const Case& c : cases) {
        CTableSpec spec;
        spec.rows = 2;
        spec.columns = 1;
        // Two rows give exactly one header row and one body row, the only two colour sets a format
        // sets.
        spec.border = 3;
        spec.colours = TableFormatColours(c.format, font, page);
        EXPECT_EQ(TableHtml(spec, clock),
                  "<table border=\"3\" width=\"99%\" id=\"table5\" style=\"border-collapse: collapse\" "
                  "bordercolor=\"#000000\"><tr>" + cell(c.header) + "</tr><tr>" + cell(c.body) +
                      "</tr></table><p>&nbsp;</p>")
            << "format " << c.format;
    }
    // Spot-checks two entries of the format names list.
    EXPECT_EQ(kTableFormats[0], "Gray & White");
    EXPECT_EQ(kTableFormats[5], "Black Header");
}

TEST(InsertTable, SizesStayInTheDialogsRanges)
{
    // A size the dialog never gives must not build a table of millions of cells.
    struct Case {
        // Expected clamps: rows to 1..100, columns to 1..10 and border to 1..10; e.g. 1000000 x
        // 1000 with border 99 gives 100 rows of 10 cells, 1000 cells in all, and border 10.
        int rows, columns, border;
        int wantRows, wantCells;
        const char* wantBorder;
    } cases[] = {
        {0, 0, 0, 1, 1, "border=\"1\""},
        {-4, 3, 10, 1, 3, "border=\"10\""},
        {1000000, 1000, 99, 100, 1000, "border=\"10\""},
    };
    CFixedClock clock(1);
    for (const Case& c : cases) {
        CTableSpec spec;
        spec.rows = c.rows;
        spec.columns = c.columns;
        spec.border = c.border;
        const std::string html = TableHtml(spec, clock);
        // Counts matches by searching again one past each hit; "<td " keeps its blank so "</td>"
        // is never counted.
        auto count = [&html](std::string_view what) {
            int n = 0;
            for (size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count("<tr>"), c.wantRows) << c.rows;
        EXPECT_EQ(count("<td "), c.wantCells) << c.rows << "x" << c.columns;
        // Only the start of the HTML is printed on failure, which is where the border attribute
        // sits.
        EXPECT_NE(html.find(c.wantBorder), std::string::npos) << html.substr(0, 40);
    }
}

// --- hyperlink dialog --------------------------------------------------------

TEST(InsertHyperlink, TypeChangeSwapsTheLeadingPrefix)
{
    // type indexes the parallel kHyperlinkTypes and kHyperlinkPrefixes lists; index 5 has an empty
    // prefix, and an index past the end leaves the URL unchanged.
    struct Case {
        const char* url;
        size_t type;
        const char* expected;
    } cases[] = {
        {"http://", 4, "https://"},
        {"http://www.example.com", 4, "https://www.example.com"},
        {"https://www.example.com", 0, "http://www.example.com"},
        {"http://www.example.com", 5, "www.example.com"}, // "(other)"
        {"mailto:me@example.com", 2, "file:///me@example.com"},
        {"file:///home/u/a.txt", 3, "news:home/u/a.txt"},
        {"www.example.com", 1, "mailto:www.example.com"}, // no known prefix: the empty one
        {"", 0, "http://"},
        // A prefix inside the address is not the address's own: the front stays.
        // (Taken from anywhere, "http://" cut the first seven characters of "https://a...".)
        {"https://a.example/?next=http://b.example", 0, "http://a.example/?next=http://b.example"},
        {"http://www.example.com", 6, "http://www.example.com"}, // no such type
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlForHyperlinkType(c.url, c.type), c.expected) << c.url << " -> " << c.type;
    // One prefix per type name, so an index valid for one list is valid for the other.
    EXPECT_EQ(kHyperlinkTypes.size(), kHyperlinkPrefixes.size());
    EXPECT_EQ(kHyperlinkTypes[5], "(other)");
}

TEST(InsertHyperlink, OkTrimsFillsTheNameAndEscapes)
{
    // The href escapes & and the double quote; the link text escapes &, < and >; a blank name
    // falls back to the trimmed URL.
    struct Case {
        const char* url;
        const char* name;
        const char* html;
    } cases[] = {
        {"http://www.example.com", "Example", "<a href=\"http://www.example.com\">Example</a>"},
        {"  http://www.example.com \t", "", "<a href=\"http://www.example.com\">http://www.example.com</a>"},
        {"http://www.example.com", "   ", "<a href=\"http://www.example.com\">http://www.example.com</a>"},
        {"http://x.example", "  Two words ", "<a href=\"http://x.example\">Two words</a>"},
        // A quote in the URL must not end the attribute; markup in the name stays text.
        {"http://x.example/\"onmouseover=\"alert(1)", "<b>bold</b> & more",
         "<a href=\"http://x.example/&quot;onmouseover=&quot;alert(1)\">&lt;b&gt;bold&lt;/b&gt; &amp; more</a>"},
        {"http://x.example/?a=1&b=2", "", "<a href=\"http://x.example/?a=1&amp;b=2\">http://x.example/?a=1&amp;b=2</a>"},
    };
    // A fresh recorder per case, so a message from one case cannot satisfy another case's check.
    for (const Case& c : cases) {
        CAnsweringMessages messages;
        std::string html;
        ASSERT_TRUE(HyperlinkHtml(c.url, c.name, messages, html)) << c.url;
        EXPECT_EQ(html, c.html);
        EXPECT_TRUE(messages.shown.empty());
    }
    // A URL that is blank after trimming, tabs and line breaks included, is refused with one Ok
    // message.
    for (const char* blank : {"", "   ", "\t\r\n"}) {
        CAnsweringMessages messages;
        // The sentinel shows that the output parameter stays untouched when HyperlinkHtml fails.
        std::string html = "untouched";
        EXPECT_FALSE(HyperlinkHtml(blank, "Name", messages, html));
        EXPECT_EQ(html, "untouched");
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Error, URL field must be filled in");
        EXPECT_EQ(messages.shown[0].caption, "Message");
        EXPECT_EQ(messages.shown[0].buttons, MsgButtons::Ok);
    }
}

// --- date and time, link type --------------------------------------------------

TEST(InsertDateTime, LocalTimeInTheLocalesLongForm)
{
    // The test runner fixes the C.UTF-8 locale: its long form is "%a %b %e %H:%M:%S %Y".
    CFixedClock clock(1700000000);
    // This expectation holds only with the zone the test sets back at the end, UTC.
    EXPECT_EQ(DateTimeText(clock), "Tue Nov 14 22:13:20 2023");
    ::setenv("TZ", "<+0530>-5:30", 1);
    ::tzset();
    // DateTimeText reads the process time zone at each call, so the new TZ shifts the text by five
    // and a half hours.
    const std::string shifted = DateTimeText(clock);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Compared only after TZ is restored, so a failure cannot leave the zone changed for later
    // tests.
    EXPECT_EQ(shifted, "Wed Nov 15 03:43:20 2023");
}

TEST(InsertLinkType, AnythingButLinkCopies)
{
    EXPECT_EQ(SelectLinkAnswer(true), 0);
    EXPECT_EQ(SelectLinkAnswer(false), 1);
    // Setting 1 links and setting 2 asks through the callback; every other value, out-of-range
    // ones included, copies without asking. When asked, answer 0 copies, 1 links, and a cancel
    // gives no decision.
    struct Case {
        int setting;
        std::optional<int> answer; // of the dialog; none when cancelled
        bool asked;
        std::optional<bool> copy;
    } cases[] = {
        {0, {}, false, true},
        {1, {}, false, false},
        {7, {}, false, true},
        {-1, {}, false, true},
        {2, 0, true, true},
        {2, 1, true, false},
        {2, std::nullopt, true, std::nullopt},
    };
    for (const Case& c : cases) {
        bool asked = false;
        // Records whether CopyForDroppedFiles called back, so the test sees that only setting 2
        // asks.
        auto ask = [&]() -> std::optional<int> {
            asked = true;
            return c.answer;
        };
        EXPECT_EQ(CopyForDroppedFiles(c.setting, ask), c.copy) << c.setting;
        EXPECT_EQ(asked, c.asked) << c.setting;
    }
}

// --- files ---------------------------------------------------------------------

// A storage folder with a blank in its name, loaded, and a folder of files
// to insert; the inserter copies into the store's bin folder.
struct CInsertKit {
    CTestStore store;
    CAnsweringMessages messages;
    // Folder holding the files to insert, named with a blank like the store folder.
    std::string sources;
    // The store's bin folder, where copies and thumbnails are written.
    std::string bin;
    struct Call {
        std::string source, target;
        int width;
    };
    std::vector<Call> thumbnailCalls;
    bool thumbnailFails = false;

    // Fixes a storage folder with a blank in its name before loading, so bin paths and URLs need
    // percent-encoding.
    CInsertKit()
    {
        store.db->SetFixedStorageFolder(store.dir / "My Notes");
        // A failed load is reported but construction goes on, and later checks then fail too.
        EXPECT_TRUE(store.Load());
        bin = store.db->BinFolder();
        sources = store.dir / "My Files";
        EXPECT_TRUE(store.fs.CreateFolder(sources));
    }
    // Writes a source file with the given content and returns its full path.
    std::string Source(std::string_view name, std::string_view bytes = "source bytes")
    {
        std::string path = JoinPath(sources, name);
        WriteBytes(path, bytes);
        return path;
    }
    // Each call returns a new inserter over the same file system and message recorder, with the
    // store's settings for kNote but the thumbnail switch and width overridden.
    CFileInserter Inserter(bool thumbnails = false, int width = 200)
    {
        CInsertFileSettings settings = InsertFileSettingsFor(*store.db, kNote);
        settings.createThumbnail = thumbnails;
        settings.thumbnailWidth = width;
        // Stands in for the JPEG maker: records the call and writes a file of 200 x 150.
        auto maker = [this](const std::string& source, const std::string& target, int w, ThumbnailSize& written,
                            std::string& error) {
            // Arguments are recorded before any failure, so a failed call is counted too.
            thumbnailCalls.push_back({source, target, w});
            if (thumbnailFails) {
                error = "not a JPEG file";
                return false;
            }
            WriteBytes(target, "thumbnail");
            written.width = w;
            // Height is three quarters of the width, e.g. 200 gives 150, the size the expectations
            // use.
            written.height = w * 3 / 4;
            return true;
        };
        return CFileInserter(settings, store.fs, messages, maker);
    }
    // The bin folder's and the sources' URL prefixes, as the engine reports them.
    std::string BinUrl() const { return FileUrlFromPath(bin) + "/"; }
    std::string SourcesPath() const { return FileUrlFromPath(sources).substr(7) + "/"; }
};

TEST(InsertFile, LinkKeepsThePathAndItsCase)
{
    CInsertKit kit;
    // The blank in the sources folder must appear encoded in the path that every expectation uses.
    ASSERT_NE(kit.SourcesPath().find("/My%20Files/"), std::string::npos);
    struct Case {
        const char* name;
        std::string html; // after the sources' folder
    } cases[] = {
        // The path keeps its letter case; the Windows program lower-cased it and named no file here.
        {"Holiday Photo.JPG", "<img border=\"0\" src=\"@Holiday%20Photo.JPG\">"},
        {"Diagram.png", "<img border=\"0\" src=\"@Diagram.png\">"},
        {"anim.Gif", "<img border=\"0\" src=\"@anim.Gif\">"},
        {"scan.bmp", "<img border=\"0\" src=\"@scan.bmp\">"},
        {"shot.jpeg", "<img border=\"0\" src=\"@shot.jpeg\">"},
        {"Report.PDF", "<a href=\"file://@Report.PDF\">Report.PDF</a>"},
        // Only the extension makes a picture, not ".png" somewhere in the name.
        {"notes.png.txt", "<a href=\"file://@notes.png.txt\">notes.png.txt</a>"},
        {"jpg", "<a href=\"file://@jpg\">jpg</a>"},
        // Markup in a name stays text; "#" and "?" would cut the address short.
        {"a\"b<c>.pdf", "<a href=\"file://@a%22b%3Cc%3E.pdf\">a\"b&lt;c&gt;.pdf</a>"},
        {"R&D #1?.pdf", "<a href=\"file://@R&amp;D%20%231%3F.pdf\">R&amp;D #1?.pdf</a>"},
        // A browser reads "\" in a file URL as a folder separator.
        {"back\\slash.txt", "<a href=\"file://@back%5Cslash.txt\">back\\slash.txt</a>"},
    };
    // Thumbnails stay on to show that a link never calls the maker, even for a JPEG; pictures
    // become img tags at the source, other files anchors with the name as text.
    for (Case& c : cases) {
        const std::string path = kit.Source(c.name);
        CFileInserter inserter = kit.Inserter(true);
        // Each "@" becomes the encoded sources path, which already ends in a slash.
        ReplaceAll(c.html, "@", kit.SourcesPath());
        // copy false means link: the source is referenced where it lies.
        EXPECT_EQ(inserter.InsertFile(path, false), c.html) << c.name;
    }
    // After all the cases, the bin must be empty and no thumbnail or message made.
    std::vector<std::string> inBin;
    ASSERT_TRUE(kit.store.fs.ListFolder(kit.bin, inBin));
    EXPECT_TRUE(inBin.empty()) << "a link copies nothing";
    EXPECT_TRUE(kit.thumbnailCalls.empty());
    EXPECT_TRUE(kit.messages.shown.empty());
}

TEST(InsertFile, CopyGoesIntoTheBinAndSavesAsRelative)
{
    struct Case {
        const char* name;
        std::string html;  // with "@" for the bin folder's URL and the note id
        std::string saved; // the same after a save made it relative
    } cases[] = {
        {"Report Q1.pdf", "<a href=\"@1700000000_Report%20Q1.pdf\">Report Q1.pdf</a>",
         "<a href=\"bin/1700000000_Report%20Q1.pdf\">Report Q1.pdf</a>"},
        {"Shot.PNG", "<img border=\"0\" src=\"@1700000000_Shot.PNG\">", "<img border=\"0\" src=\"bin/1700000000_Shot.PNG\">"},
        // Without thumbnails a JPEG is a link, not a picture.
        {"Photo.jpg", "<a href=\"@1700000000_Photo.jpg\">Photo.jpg</a>",
         "<a href=\"bin/1700000000_Photo.jpg\">Photo.jpg</a>"},
        {"a\"b<c>&.pdf", "<a href=\"@1700000000_a%22b%3Cc%3E&amp;.pdf\">a\"b&lt;c&gt;&amp;.pdf</a>",
         "<a href=\"bin/1700000000_a%22b%3Cc%3E&amp;.pdf\">a\"b&lt;c&gt;&amp;.pdf</a>"},
    };
    CInsertKit kit;
    // The bin URL must show the store folder's blank encoded.
    ASSERT_NE(kit.BinUrl().find("/My%20Notes/"), std::string::npos);
    for (Case& c : cases) {
        // Distinct content per file lets the byte check below prove that the right file was
        // copied.
        const std::string path = kit.Source(c.name, std::string("bytes of ") + c.name);
        ReplaceAll(c.html, "@", kit.BinUrl());
        // copy true: the file is copied into the bin and the HTML refers to it by its absolute bin
        // URL.
        const std::optional<std::string> html = kit.Inserter().InsertFile(path, true);
        ASSERT_TRUE(html) << c.name;
        EXPECT_EQ(*html, c.html);
        // The save's own conversion, with the store's own bin prefix.
        EXPECT_EQ(PrepareNoteHtmlForSave(*html, kit.store.db->BinFolderUrl(), std::nullopt), c.saved);
        EXPECT_EQ(ReadBytes(JoinPath(kit.bin, std::string("1700000000_") + c.name)), std::string("bytes of ") + c.name);
    }
    EXPECT_TRUE(kit.messages.shown.empty());
}

TEST(InsertFile, CopyOfAReadOnlyFileIsWritable)
{
    CInsertKit kit;
    const std::string path = kit.Source("fixed.txt");
    // 0444 makes the source read-only for everyone.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_TRUE(kit.Inserter().InsertFile(path, true));
    struct stat st {};
    ASSERT_EQ(::stat(JoinPath(kit.bin, "1700000000_fixed.txt").c_str(), &st), 0);
    // The copy must be writable by its owner, whatever the source's mode.
    EXPECT_TRUE(st.st_mode & S_IWUSR);

    // An old read-only copy that is replaced leaves a writable one too.
    const std::string again = kit.Source("again.txt", "new");
    const std::string target = JoinPath(kit.bin, "1700000000_again.txt");
    WriteBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    // The existing target brings up the overwrite question, and Yes lets the copy replace it.
    kit.messages.answers = {MsgResult::Yes};
    ASSERT_TRUE(kit.Inserter().InsertFile(again, true));
    EXPECT_EQ(ReadBytes(target), "new");
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST(InsertFile, AnExistingCopyIsReplacedOnlyWhenTheUserSaysSo)
{
    CInsertKit kit;
    const std::string path = kit.Source("plan.pdf", "new plan");
    const std::string target = JoinPath(kit.bin, "1700000000_plan.pdf");
    WriteBytes(target, "old plan");

    // No keeps the old copy and makes InsertFile return no HTML.
    kit.messages.answers = {MsgResult::No};
    EXPECT_EQ(kit.Inserter().InsertFile(path, true), std::nullopt);
    EXPECT_EQ(ReadBytes(target), "old plan");
    ASSERT_EQ(kit.messages.shown.size(), 1u);
    EXPECT_EQ(kit.messages.shown[0].text, "File exists, overwrite?");
    EXPECT_EQ(kit.messages.shown[0].caption, "Message");
    EXPECT_EQ(kit.messages.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(kit.messages.shown[0].icon, MsgIcon::Question);

    kit.messages.shown.clear();
    kit.messages.answers = {MsgResult::Yes};
    // With Yes the copy is replaced and a plain link to the bin URL comes back; the question is
    // still asked exactly once.
    EXPECT_EQ(kit.Inserter().InsertFile(path, true), "<a href=\"" + kit.BinUrl() + "1700000000_plan.pdf\">plan.pdf</a>");
    EXPECT_EQ(ReadBytes(target), "new plan");
    ASSERT_EQ(kit.messages.shown.size(), 1u);

    // Yes, and the copy cannot be written either: told, nothing inserted, the old copy whole.
    WriteBytes(target, "old plan");
    kit.messages.shown.clear();
    kit.messages.answers = {MsgResult::Yes};
    // deniedFolder makes the test file system refuse writes in the bin, so the overwrite fails
    // after the user agreed.
    kit.store.fs.deniedFolder = kit.bin;
    CFileInserter inserter = kit.Inserter();
    EXPECT_EQ(inserter.InsertFile(path, true), std::nullopt);
    EXPECT_EQ(ReadBytes(target), "old plan");
    // Two messages: the question, then the Ok error.
    ASSERT_EQ(kit.messages.shown.size(), 2u);
    EXPECT_EQ(kit.messages.shown[1].text, "Unable to overwrite file");
    EXPECT_EQ(kit.messages.shown[1].caption, "Message");
    EXPECT_EQ(kit.messages.shown[1].buttons, MsgButtons::Ok);
    // LastFailure keeps the file system's own error text for the caller, beyond the message shown.
    EXPECT_NE(inserter.LastFailure().find(CFaultyFileSystem::kInjected), std::string::npos);
}

TEST(InsertFile, ASourceThatCannotBeReadIsNotAskedAbout)
{
    // Any failed copy used to ask "File exists, overwrite?", also when nothing was in the way.
    CInsertKit kit;
    // Nothing is written at this path, so the copy fails when it reads the source.
    const std::string missing = JoinPath(kit.sources, "gone.pdf");
    CFileInserter inserter = kit.Inserter();
    EXPECT_EQ(inserter.InsertFile(missing, true), std::nullopt);
    ASSERT_EQ(kit.messages.shown.size(), 1u);
    EXPECT_EQ(kit.messages.shown[0].buttons, MsgButtons::Ok);
    // A read failure is an Error with an Ok button that names the source path, not an overwrite
    // question.
    EXPECT_EQ(kit.messages.shown[0].caption, "Error");
    EXPECT_NE(kit.messages.shown[0].text.find("Unable to copy file"), std::string::npos);
    EXPECT_NE(kit.messages.shown[0].text.find(missing), std::string::npos);
    EXPECT_NE(inserter.LastFailure().find(missing), std::string::npos);
    // The failed copy leaves no file in the bin.
    EXPECT_FALSE(kit.store.fs.Exists(JoinPath(kit.bin, "1700000000_gone.pdf")));
}

TEST(InsertFile, CopiedJpegGetsAThumbnailOrFallsBackToTheCopy)
{
    CInsertKit kit;
    // Both .JPG and .jpeg count as JPEG, whatever the letter case.
    for (const char* name : {"Beach.JPG", "dunes.jpeg"}) {
        kit.thumbnailCalls.clear();
        const std::string path = kit.Source(name);
        const std::string copy = "1700000000_" + std::string(name);
        // Thumbnails sit beside the copy, with thm_ after the id prefix.
        const std::string thumbnail = "1700000000_thm_" + std::string(name);
        // Width 200 reaches the maker unchanged, and the written 200 x 150 size goes into the img
        // attributes.
        const std::optional<std::string> html = kit.Inserter(true, 200).InsertFile(path, true);
        EXPECT_EQ(html, "<a href=\"" + kit.BinUrl() + copy + "\"><img border=\"1\" src=\"" + kit.BinUrl() + thumbnail +
                            "\" width=\"200\" height=\"150\"></a>");
        ASSERT_EQ(kit.thumbnailCalls.size(), 1u);
        // The maker reads the copy in the bin, not the original source.
        EXPECT_EQ(kit.thumbnailCalls[0].source, JoinPath(kit.bin, copy));
        EXPECT_EQ(kit.thumbnailCalls[0].target, JoinPath(kit.bin, thumbnail));
        EXPECT_EQ(kit.thumbnailCalls[0].width, 200);
        EXPECT_EQ(ReadBytes(JoinPath(kit.bin, thumbnail)), "thumbnail");
        // On save, both the anchor URL and the thumbnail URL turn relative.
        EXPECT_EQ(PrepareNoteHtmlForSave(*html, kit.store.db->BinFolderUrl(), std::nullopt),
                  "<a href=\"bin/" + copy + "\"><img border=\"1\" src=\"bin/" + thumbnail +
                      "\" width=\"200\" height=\"150\"></a>");
    }

    // The maker fails: the copy itself, shown 100 pixels wide in its own
    // proportions (it was squeezed into 100 x 100).
    kit.thumbnailFails = true;
    // Cleared so the count below covers the failing call alone.
    kit.thumbnailCalls.clear();
    const std::string path = kit.Source("broken.jpg");
    CFileInserter inserter = kit.Inserter(true, 200);
    const std::string copyUrl = kit.BinUrl() + "1700000000_broken.jpg";
    // The fallback img has no height attribute; the maker's error reaches only LastFailure, and no
    // message is shown.
    EXPECT_EQ(inserter.InsertFile(path, true),
              "<a href=\"" + copyUrl + "\"><img border=\"1\" src=\"" + copyUrl + "\" width=\"100\"></a>");
    EXPECT_EQ(kit.thumbnailCalls.size(), 1u);
    EXPECT_NE(inserter.LastFailure().find("not a JPEG file"), std::string::npos);
    EXPECT_TRUE(kit.messages.shown.empty()) << "a failed thumbnail is not a message";

    // Without a maker at all, the same.
    CFileInserter noMaker(InsertFileSettingsFor(*kit.store.db, kNote), kit.store.fs, kit.messages, nullptr);
    // The copy from the step before still exists, so Yes answers the overwrite question.
    kit.messages.answers = {MsgResult::Yes};
    EXPECT_EQ(noMaker.InsertFile(path, true),
              "<a href=\"" + copyUrl + "\"><img border=\"1\" src=\"" + copyUrl + "\" width=\"100\"></a>");

    // Thumbnails off: no call, a link.
    kit.thumbnailCalls.clear();
    // Again the copy exists, so Yes is queued for the overwrite question.
    kit.messages.answers = {MsgResult::Yes};
    // With thumbnails off, a JPEG copy becomes a plain anchor with its name as text.
    EXPECT_EQ(kit.Inserter(false).InsertFile(path, true), "<a href=\"" + copyUrl + "\">broken.jpg</a>");
    EXPECT_TRUE(kit.thumbnailCalls.empty());
}

TEST(InsertFile, SettingsComeFromTheStore)
{
    CTestStore store;
    ASSERT_TRUE(store.Load());
    // Values set on the store's settings feed InsertFileSettingsFor directly.
    store.db->Settings().SetCreateThumbnail(1);
    store.db->Settings().SetThumbnailWidth(320);
    // The note id is taken as passed, not from the store.
    CInsertFileSettings settings = InsertFileSettingsFor(*store.db, 42);
    EXPECT_EQ(settings.binFolder, store.db->BinFolder());
    EXPECT_EQ(settings.noteId, 42);
    EXPECT_TRUE(settings.createThumbnail);
    EXPECT_EQ(settings.thumbnailWidth, 320);
    store.db->Settings().SetCreateThumbnail(2); // only 1 switches thumbnails on
    EXPECT_FALSE(InsertFileSettingsFor(*store.db, 42).createThumbnail);
}

} // namespace
