// Evernote export files with every trap a real one holds, written by hand
// (tests/fixtures/make_exchange_fixtures.py), imported into a real store.
#include <gtest/gtest.h>

#include "exchange/ExchangeTime.h"
#include "exchange/Md5.h"
#include "tests/exchange/ExchangeTestKit.h"

using namespace exchange_test;

namespace {

// The MD5s of the fixture's pictures and document (Python's hashlib).
constexpr const char* kGreenPngMd5 = "9979f0e3529377f87693c866022111f8";
constexpr const char* kYellowPngMd5 = "c5ea4f515de17957e828cf9cf96ae6e8";
constexpr const char* kPdfMd5 = "d02a3f687e9efef2e12accb1e9c1cb82";

struct CEnexImported : ::testing::Test {
    void SetUp() override { report = Import(*store.db, ImportFormat::Enex, {Fixture("enex/traps.enex")}); }
    const CNoteRecord& Note(std::string_view title)
    {
        const CNoteRecord* note = NoteTitled(*store.db, title);
        EXPECT_NE(note, nullptr) << title;
        static CNoteRecord none;
        return note ? *note : none;
    }
    bool Warned(std::string_view title, std::string_view words) const
    {
        for (const CImportItem& item : report.warnings)
            if (item.title == title && item.reason.find(words) != std::string::npos)
                return true;
        return false;
    }
    CImportStore store;
    CImportReport report;
};

std::string BinBytes(const CImportStore& store, NoteId id, std::string_view name)
{
    return ReadBytes(store.Bin() + "/" + std::to_string(id) + "_" + std::string(name));
}

} // namespace

TEST_F(CEnexImported, EveryWholeNoteComesInWithItsTimesAndNothingIsSkipped)
{
    EXPECT_TRUE(report.skipped.empty());
    // (title as the database holds it, NoteId = creation second, modification time)
    const struct {
        const char* title;
        int64_t id;
        int64_t modified;
    } cases[] = {
        {"Shopping\xE2\x80\x9A list", *ParseExchangeTime("20130730T205204Z"), *ParseExchangeTime("20130730T205224Z")},
        // No <updated>: modified when it was made.
        {"No update", *ParseExchangeTime("2013-07-31T10:00:00Z"), *ParseExchangeTime("2013-07-31T10:00:00Z")},
        // No zone is UTC; an update time that is no date is the creation time.
        {"Odd dates", *ParseExchangeTime("2013-08-01T12:00:00Z"), *ParseExchangeTime("2013-08-01T12:00:00Z")},
        {"Timeless", CTestStore::kNow, CTestStore::kNow},
        // The first note took its second: the next one is free.
        {"Same second", *ParseExchangeTime("20130730T205204Z") + 1, *ParseExchangeTime("20130730T205204Z")},
    };
    for (const auto& c : cases) {
        const CNoteRecord& note = Note(c.title);
        EXPECT_EQ(note.m_noteId, c.id) << c.title;
        EXPECT_EQ(note.m_modified, c.modified) << c.title;
        EXPECT_EQ(note.m_fileName, std::to_string(c.id) + ".htm");
        EXPECT_FALSE(note.m_deleted);
        EXPECT_TRUE(note.m_editable);
    }
    EXPECT_EQ(report.imported.size(), 9u);
    EXPECT_EQ(store.db->TotalCount(), 9);
    EXPECT_TRUE(Warned("Odd dates", "\"last tuesday\" could not be read"));
    EXPECT_TRUE(Warned("Timeless", "takes the time of the import"));

    // What another start reads is the same.
    store.Reopen();
    ASSERT_TRUE(store.Load());
    EXPECT_EQ(store.db->TotalCount(), 9);
    EXPECT_NE(NoteTitled(*store.db, "日本語のノート \U0001F600"), nullptr);
}

TEST_F(CEnexImported, PicturesBecomeInsertedPicturesAndAJpegGetsItsThumbnail)
{
    const CNoteRecord& note = Note("Shopping\xE2\x80\x9A list");
    const std::string id = std::to_string(note.m_noteId);
    EXPECT_EQ(BinFilesOf(store.Bin(), note.m_noteId),
              (std::vector<std::string>{id + "_dot.png", id + "_photo.jpg", id + "_thm_photo.jpg"}));
    // Decoded to the byte: Evernote names each attachment by the MD5 of its bytes.
    const std::string png = BinBytes(store, note.m_noteId, "dot.png");
    const std::string jpeg = BinBytes(store, note.m_noteId, "photo.jpg");
    EXPECT_EQ(Md5Hex(png), kGreenPngMd5);
    EXPECT_TRUE(jpeg.starts_with("\xFF\xD8") && jpeg.ends_with("\xFF\xD9"));
    const std::string body = BodyOf(PageOf(*store.db, note));
    // The PNG shown twice (its hash once in capitals) is one file, shown twice.
    const std::string picture = "<img border=\"0\" src=\"bin/" + id + "_dot.png\">";
    size_t shown = 0;
    for (size_t at = body.find(picture); at != std::string::npos; at = body.find(picture, at + 1))
        ++shown;
    EXPECT_EQ(shown, 2u) << body;
    // The JPEG as Insert shows it: its thumbnail, linking the picture, in the size made.
    EXPECT_NE(body.find("<a href=\"bin/" + id + "_photo.jpg\"><img border=\"1\" src=\"bin/" + id +
                        "_thm_photo.jpg\" width=\"64\" height=\"48\"></a>"),
              std::string::npos)
        << body;
    EXPECT_TRUE(ReadBytes(store.Bin() + "/" + id + "_thm_photo.jpg").starts_with("\xFF\xD8"));
}

TEST_F(CEnexImported, TodosEncryptedTextAndTheCdataTrapKeepTheirText)
{
    const std::string shopping = BodyOf(PageOf(*store.db, Note("Shopping\xE2\x80\x9A list")));
    EXPECT_NE(shopping.find("<div>\xE2\x98\x91Milk\xC2\xA0" "and eggs</div>"), std::string::npos) << shopping;
    EXPECT_NE(shopping.find("<div>\xE2\x98\x90" "Bread</div>"), std::string::npos) << shopping;
    // "]]>" inside the text, written over two CDATA sections.
    EXPECT_NE(shopping.find("Code: a[b[0]]]&gt;c"), std::string::npos) << shopping;
    // Nothing that runs: no script, no event handler, no javascript: link.
    EXPECT_EQ(shopping.find("script"), std::string::npos) << shopping;
    EXPECT_EQ(shopping.find("onclick"), std::string::npos) << shopping;
    EXPECT_EQ(shopping.find("javascript"), std::string::npos) << shopping;
    EXPECT_NE(shopping.find(">click</a>"), std::string::npos) << shopping;

    const CNoteRecord& secret = Note("Secret");
    const std::string body = BodyOf(PageOf(*store.db, secret));
    EXPECT_NE(body.find("Encrypted text (hint: the cat)"), std::string::npos) << body;
    EXPECT_NE(body.find("RU5DMI1mnQ7fKjBk9f0a57gSc9Nfbuw3uuwMKs32Y+wJGLZa"), std::string::npos) << body;
    EXPECT_LT(body.find("Before"), body.find("Encrypted text"));
    EXPECT_LT(body.find("Encrypted text"), body.find("After"));
    // The search reads the text companion: it holds what the page shows.
    const std::string text = TextOf(*store.db, secret);
    EXPECT_NE(text.find("Before\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("hint: the cat"), std::string::npos) << text;
    EXPECT_NE(TextOf(*store.db, Note("Shopping\xE2\x80\x9A list")).find("\xE2\x98\x90" "Bread"), std::string::npos);
}

TEST_F(CEnexImported, AttachmentsMissingUnshownOrWithoutDataAreNeitherLostNorInvented)
{
    // Never shown by the text: it follows the text.
    const CNoteRecord& unshown = Note("No update");
    const std::string id = std::to_string(unshown.m_noteId);
    EXPECT_EQ(BinFilesOf(store.Bin(), unshown.m_noteId), (std::vector<std::string>{id + "_manual.pdf"}));
    const std::string body = BodyOf(PageOf(*store.db, unshown));
    EXPECT_NE(body.find("<a href=\"bin/" + id + "_manual.pdf\">manual.pdf</a>"), std::string::npos) << body;
    EXPECT_LT(body.find("Only a creation time."), body.find("manual.pdf"));
    EXPECT_TRUE(Warned("No update", "put at its end"));

    // Shown but not held, and held without data: a placeholder, no file.
    const CNoteRecord& missing = Note("Missing media");
    EXPECT_TRUE(BinFilesOf(store.Bin(), missing.m_noteId).empty());
    const std::string placeholder = BodyOf(PageOf(*store.db, missing));
    EXPECT_NE(placeholder.find("before <span class=\"en-media-missing\">[missing attachment: image/png]</span> after"),
              std::string::npos)
        << placeholder;
    EXPECT_TRUE(Warned("Missing media", "does not hold"));
    EXPECT_TRUE(Warned("Missing media", "without data (empty.bin) was left out"));
}

TEST_F(CEnexImported, AttachmentsWithoutOrWithTheSameFileNameGetNamesOfTheirOwn)
{
    const CNoteRecord& note = Note("Names");
    const std::string id = std::to_string(note.m_noteId);
    EXPECT_EQ(BinFilesOf(store.Bin(), note.m_noteId),
              (std::vector<std::string>{id + "_attachment.pdf", id + "_image.png", id + "_scan (2).png",
                                        id + "_scan.png"}));
    // The data stays with its own name: the first "scan.png" is the yellow PNG, the second the JPEG.
    EXPECT_EQ(Md5Hex(BinBytes(store, note.m_noteId, "scan.png")), kYellowPngMd5);
    EXPECT_TRUE(BinBytes(store, note.m_noteId, "scan (2).png").starts_with("\xFF\xD8"));
    EXPECT_EQ(Md5Hex(BinBytes(store, note.m_noteId, "image.png")), kGreenPngMd5);
    EXPECT_EQ(Md5Hex(BinBytes(store, note.m_noteId, "attachment.pdf")), kPdfMd5);
    // Each placed where the text shows it, in the text's order.
    const std::string body = BodyOf(PageOf(*store.db, note));
    const size_t image = body.find(id + "_image.png");
    const size_t pdf = body.find(id + "_attachment.pdf");
    const size_t scan = body.find(id + "_scan.png");
    const size_t scan2 = body.find(id + "_scan%20(2).png");
    EXPECT_TRUE(image < pdf && pdf < scan && scan < scan2 && scan2 != std::string::npos) << body;
}

TEST_F(CEnexImported, TagsBecomeTagsAndMoreThanFiveStayInTheText)
{
    EXPECT_EQ(TagNames(*store.db, Note("Shopping\xE2\x80\x9A list")), (std::vector<std::string>{"food", "home"}));
    const CNoteRecord& many = Note("日本語のノート \U0001F600");
    EXPECT_EQ(TagNames(*store.db, many), (std::vector<std::string>{"one", "two", "three", "four", "five"}));
    EXPECT_NE(TextOf(*store.db, many).find("Tags: one, two, three, four, five, six, seven"), std::string::npos);
    EXPECT_NE(BodyOf(PageOf(*store.db, many)).find("こんにちは \U0001D11E"), std::string::npos);
    EXPECT_TRUE(Warned("日本語のノート \U0001F600", "more tags than the five"));
    // The tags are the settings file's too.
    store.Reopen();
    ASSERT_TRUE(store.Load());
    std::vector<std::string> names;
    for (const CTagRecord& tag : store.db->Tags())
        names.push_back(tag.m_name);
    EXPECT_EQ(names, (std::vector<std::string>{"food", "home", "one", "two", "three", "four", "five"}));
}

// A file cut off in its second note: the whole note before comes in, the
// cut one is named, and no file of it is left behind.
TEST(EnexImport, AFileCutOffInsideANoteKeepsTheNotesBeforeIt)
{
    CImportStore store;
    const CImportReport report = Import(*store.db, ImportFormat::Enex, {Fixture("enex/cut.enex")});
    ASSERT_EQ(report.imported.size(), 1u);
    EXPECT_EQ(report.imported[0].title, "Whole");
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].title, "Cut off");
    EXPECT_NE(report.skipped[0].reason.find("ends inside this note"), std::string::npos);
    EXPECT_NE(report.skipped[0].source.find("cut.enex, note 2"), std::string::npos) << report.skipped[0].source;
    EXPECT_EQ(FilesBelow(store.dir.Path()).count("html/bin"), 1u);
    EXPECT_TRUE(fs::is_empty(store.Bin()));
}

// An attachment far larger than the parser's buffers streams into its file
// whole: the base64 text is never held at once.
TEST(EnexImport, ALargeAttachmentArrivesWholeInItsFile)
{
    CTempDir source;
    std::string data(24 * 1024 * 1024 + 7, '\0');
    uint32_t x = 12345;
    for (char& c : data) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b64;
    for (size_t i = 0; i < data.size(); i += 3) {
        const uint32_t n = static_cast<uint32_t>(static_cast<uint8_t>(data[i])) << 16 |
                           (i + 1 < data.size() ? static_cast<uint32_t>(static_cast<uint8_t>(data[i + 1])) << 8 : 0) |
                           (i + 2 < data.size() ? static_cast<uint32_t>(static_cast<uint8_t>(data[i + 2])) : 0);
        b64 += kDigits[n >> 18];
        b64 += kDigits[(n >> 12) & 63];
        b64 += i + 1 < data.size() ? kDigits[(n >> 6) & 63] : '=';
        b64 += i + 2 < data.size() ? kDigits[n & 63] : '=';
        if (i % 57 == 54)
            b64 += '\n';
    }
    const std::string hash = Md5Hex(data);
    WriteBytes(source / "big.enex",
               "<?xml version=\"1.0\"?><en-export><note><title>Big</title><content><![CDATA[<en-note><en-media "
               "type=\"application/octet-stream\" hash=\"" + hash + "\"/></en-note>]]></content>"
               "<created>20200101T000000Z</created><resource><data encoding=\"base64\">" + b64 +
               "</data><mime>application/octet-stream</mime><resource-attributes><file-name>big.bin</file-name>"
               "</resource-attributes></resource></note></en-export>");
    CImportStore store;
    const CImportReport report = Import(*store.db, ImportFormat::Enex, {source / "big.enex"});
    ASSERT_EQ(report.imported.size(), 1u);
    EXPECT_TRUE(report.warnings.empty());
    const std::string copy = ReadBytes(store.Bin() + "/" + std::to_string(report.imported[0].noteId) + "_big.bin");
    EXPECT_EQ(copy.size(), data.size());
    EXPECT_EQ(Md5Hex(copy), hash);
}

// "]]>" in a note's text, in each way exporters write it, and the note after
// each comes in whole.
TEST(EnexImport, TheEndOfCdataInsideANoteIsTextInEveryFormItIsWritten)
{
    CImportStore store;
    const CImportReport report = Import(*store.db, ImportFormat::Enex, {Fixture("enex/cdata.enex")});
    EXPECT_TRUE(report.warnings.empty()) << report.warnings.front().reason;
    const std::pair<const char*, const char*> cases[] = {
        {"Split", "a]]>b"}, {"Inside", "c]]>d"}, {"Escaped", "e]]>f"}, {"Last", "g"}};
    for (const auto& [title, text] : cases) {
        const CNoteRecord* note = NoteTitled(*store.db, title);
        ASSERT_NE(note, nullptr) << title;
        EXPECT_EQ(TextOf(*store.db, *note), text) << title;
    }
    EXPECT_EQ(report.imported.size(), 4u);
}
