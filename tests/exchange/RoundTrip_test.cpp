// Notes given back as Markdown and brought in again into an empty store
// are the same notes: titles, tags, priorities, times, text and files.
#include <gtest/gtest.h>

#include "exchange/ImportHtml.h"
#include "tests/exchange/ExchangeTestKit.h"

using namespace exchange_test;

namespace {

// Text as a reader sees it: every run of blanks one space.
std::string Words(std::string_view text)
{
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// The files a note holds, thumbnails aside (each import makes its own): name after "<NoteId>_" -> bytes.
std::map<std::string, std::string> HeldFiles(const std::string& bin, NoteId id)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : BinFilesOf(bin, id)) {
        const std::string shown = name.substr(name.find('_') + 1);
        if (!shown.starts_with("thm_"))
            files[shown] = ReadBytes(bin + "/" + name);
    }
    return files;
}

} // namespace

TEST(RoundTrip, MarkdownExportedAndImportedIntoAnEmptyStoreGivesTheSameNotes)
{
    CTestStore original;
    original.UseFixture("exchange/store");
    ASSERT_TRUE(original.Load());
    CTempDir folder;
    CExportOptions options;
    options.format = ExportFormat::Markdown;
    options.folder = folder.Path();
    CNoteExport exporter(*original.db, options);
    CCancellableProgress progress;
    ASSERT_TRUE(exporter.Run(progress)) << exporter.Report().failure;

    CImportStore copy;
    const CImportReport report = Import(*copy.db, ImportFormat::Markdown, {folder.Path()});
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_TRUE(report.warnings.empty()) << report.warnings[0].reason;
    ASSERT_EQ(copy.db->TotalCount(), original.db->TotalCount());

    for (const CNoteRecord& note : original.db->Notes()) {
        if (note.m_deleted)
            continue;
        SCOPED_TRACE(note.m_title);
        // The same NoteId: its creation second was free in the empty store.
        const CNoteRecord* again = copy.db->FindNoteById(note.m_noteId);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->m_title, note.m_title);
        EXPECT_EQ(again->m_modified, note.m_modified);
        EXPECT_EQ(again->m_priority, note.m_priority);
        EXPECT_EQ(TagNames(*copy.db, *again), TagNames(*original.db, note));
        EXPECT_EQ(Words(TextOf(*copy.db, *again)), Words(PlainTextOfHtml(BodyOf(PageOf(*original.db, note)))));
        EXPECT_EQ(HeldFiles(copy.Bin(), again->m_noteId), HeldFiles(original.dir / "html/bin", note.m_noteId));
    }
    // A link to another note leads to that note again.
    const std::string other = PageOf(*copy.db, *copy.db->FindNoteById(1600000002));
    EXPECT_NE(other.find("<a href=\"1600000000.htm\">the first</a>"), std::string::npos) << other;
    // Pictures are pictures again, a JPEG with its new thumbnail.
    const std::string trip = PageOf(*copy.db, *copy.db->FindNoteById(1600000001));
    EXPECT_NE(trip.find("<a href=\"bin/1600000001_map.jpg\"><img border=\"1\" src=\"bin/1600000001_thm_map.jpg\""),
              std::string::npos)
        << trip;
    EXPECT_NE(trip.find("<img border=\"0\" src=\"bin/1600000001_dot.png\">"), std::string::npos) << trip;
}

// What a second import of the same export brings: nothing.
TEST(RoundTrip, ImportingTheSameExportTwiceAddsNothing)
{
    CTestStore original;
    original.UseFixture("exchange/store");
    ASSERT_TRUE(original.Load());
    CTempDir folder;
    CExportOptions options;
    options.format = ExportFormat::Markdown;
    options.folder = folder.Path();
    CNoteExport exporter(*original.db, options);
    CCancellableProgress progress;
    ASSERT_TRUE(exporter.Run(progress));
    CImportStore copy;
    Import(*copy.db, ImportFormat::Markdown, {folder.Path()});
    EXPECT_TRUE(Import(*copy.db, ImportFormat::Markdown, {folder.Path()}).imported.empty());
    EXPECT_EQ(copy.db->TotalCount(), 5);
}
