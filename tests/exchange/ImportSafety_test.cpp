// What an import promises the store whatever happens: no duplicates at a
// second import, nothing kept when it fails at any write or is cancelled
// at any note, NoteIds that collide with nothing, and one database write.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "exchange/ExchangeTime.h"
#include "store/DeletedNotes.h"
#include "tests/exchange/ExchangeTestKit.h"
#include "tests/support/SmallDisk.h"

using namespace exchange_test;

namespace {

struct CFormatCase {
    ImportFormat format;
    const char* path; // below the fixtures
    size_t notes;
};
constexpr CFormatCase kFormats[] = {
    {ImportFormat::Enex, "enex/traps.enex", 9},
    {ImportFormat::Tomboy, "tomboy/notes", 2},
    {ImportFormat::Markdown, "markdown/notes", 6},
};

// The store's files; what an import writes aside must be gone too, but
// while an import waits for its commit.
std::map<std::string, std::string> StoreFiles(const CImportStore& store, bool importWaiting = false)
{
    std::map<std::string, std::string> files = FilesBelow(store.dir.Path());
    for (auto it = files.begin(); it != files.end();) {
        if (it->first.starts_with(".import")) {
            EXPECT_TRUE(importWaiting) << "left behind: " << it->first;
            it = files.erase(it);
        } else {
            ++it;
        }
    }
    return files;
}

// A store that holds a note already, with a tag.
void AddOwnNote(CImportStore& store)
{
    CNoteRecord tmpl;
    tmpl.m_title = "Mine";
    store.db->Tags().Add("mine");
    ASSERT_TRUE(store.db->WriteTags());
    tmpl.m_tagIds[0] = store.db->Tags()[0].m_id;
    ASSERT_NE(store.db->CreateNote(tmpl), nullptr);
}

} // namespace

TEST(ImportSafety, ASecondImportOfTheSameSourcesAddsNothing)
{
    for (const CFormatCase& c : kFormats) {
        SCOPED_TRACE(c.path);
        CImportStore store;
        const CImportReport first = Import(*store.db, c.format, {Fixture(c.path)});
        ASSERT_EQ(first.imported.size(), c.notes);
        const auto before = StoreFiles(store);
        const CImportReport second = Import(*store.db, c.format, {Fixture(c.path)});
        EXPECT_TRUE(second.imported.empty());
        EXPECT_EQ(store.db->TotalCount(), static_cast<int32_t>(c.notes));
        // Each note is named with the note that holds it; nothing was written.
        size_t already = 0;
        for (const CImportItem& item : second.skipped) {
            if (item.reason.find("already imported") == std::string::npos)
                continue;
            ++already;
            const auto it = std::find_if(first.imported.begin(), first.imported.end(),
                                         [&](const CImportItem& i) { return i.noteId == item.noteId; });
            EXPECT_NE(it, first.imported.end()) << item.title;
        }
        EXPECT_EQ(already, c.notes);
        ExpectSameFiles(StoreFiles(store), before);
    }
}

// The fingerprint lives in the page's head: an edit of the note, its move
// to the bin or a new start of the program do not make it new again; a
// purge does.
TEST(ImportSafety, ANoteEditedOrDeletedIsStillRecognisedAndAPurgedOneComesBack)
{
    CImportStore store;
    Import(*store.db, ImportFormat::Tomboy, {Fixture("tomboy/notes/1c7a1d4e-0002.note")});
    const CNoteRecord* note = NoteTitled(*store.db, "Second Note");
    ASSERT_NE(note, nullptr);
    // Saved by the editor: the head stays, the body is the user's.
    std::string page = PageOf(*store.db, *note);
    page.replace(page.find("Written"), 7, "Rewritten");
    WriteBytes(store.db->NoteFilePath(note->m_noteId), "\xFF\xFE" + Utf8ToUtf16Le(ToLowerAscii(page)));
    store.Reopen();
    ASSERT_TRUE(store.Load());
    EXPECT_TRUE(Import(*store.db, ImportFormat::Tomboy, {Fixture("tomboy/notes")}).imported.size() == 1); // the other note
    EXPECT_EQ(store.db->TotalCount(), 2);

    note = NoteTitled(*store.db, "Second Note");
    ASSERT_EQ(DeleteNote(*store.db, store.db->NoteUrl(*note)), DeleteResult::Deleted);
    EXPECT_TRUE(Import(*store.db, ImportFormat::Tomboy, {Fixture("tomboy/notes")}).imported.empty());

    ASSERT_TRUE(PurgeNotes(*store.db, DeletedNotes(*store.db)));
    const CImportReport again = Import(*store.db, ImportFormat::Tomboy, {Fixture("tomboy/notes")});
    ASSERT_EQ(again.imported.size(), 1u);
    EXPECT_EQ(again.imported[0].title, "Second Note");
}

TEST(ImportSafety, TheSameSourceNamedTwiceInOneImportComesInOnce)
{
    CImportStore store;
    const CImportReport report =
        Import(*store.db, ImportFormat::Enex, {Fixture("enex/traps.enex"), Fixture("enex/traps.enex")});
    EXPECT_EQ(report.imported.size(), 9u);
    EXPECT_EQ(report.skipped.size(), 9u);
    EXPECT_EQ(store.db->TotalCount(), 9);
}

// Every write an import makes, refused in turn: each time the store stays
// byte for byte as it was, in memory and on disk, and nothing is left aside.
TEST(ImportSafety, AFailureAtAnyWriteLeavesTheStoreAsItWas)
{
    for (const CFormatCase& c : kFormats) {
        SCOPED_TRACE(c.path);
        bool succeeded = false;
        for (int failAt = 1; !succeeded && failAt < 200; ++failAt) {
            SCOPED_TRACE("write " + std::to_string(failAt));
            CImportStore store;
            AddOwnNote(store);
            const auto before = StoreFiles(store);
            CFailingFileSystem failing;
            failing.failWriteFrom = failAt;
            CImportReport report = Import(*store.db, c.format, {Fixture(c.path)}, "imported", &failing, &succeeded);
            if (succeeded)
                break;
            EXPECT_NE(report.failure.find("injected failure"), std::string::npos) << report.failure;
            EXPECT_TRUE(report.imported.empty());
            ExpectSameFiles(StoreFiles(store), before);
            EXPECT_EQ(store.db->TotalCount(), 1);
            EXPECT_EQ(store.db->Tags().size(), 1u);
        }
        EXPECT_TRUE(succeeded);
    }
}

// The commit's own steps refused: the flush, any rename into the store, the
// tags, the database. Each undoes what came before it.
TEST(ImportSafety, ACommitThatFailsAtAnyStepTakesEverythingBack)
{
    const struct {
        const char* what;
        bool failFlush;
        int failRename;
        int storeWrite; // the store's writes from the commit on: 1 the tags, 2 the database
    } cases[] = {
        {"flush", true, 0, 0},          {"first rename", false, 1, 0}, {"a later rename", false, 7, 0},
        {"last rename", false, 23, 0},  {"tags", false, 0, 1},         {"database", false, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CImportStore store;
        AddOwnNote(store);
        const auto before = StoreFiles(store);
        CFailingFileSystem failing;
        CImportOptions options;
        options.format = ImportFormat::Enex;
        options.paths = {Fixture("enex/traps.enex")};
        CNoteImport import(*store.db, options, &failing);
        CCancellableProgress progress;
        ASSERT_TRUE(import.Read(progress)) << import.Report().failure;
        failing.failFlush = c.failFlush;
        failing.failRename = c.failRename;
        failing.renames = 0;
        CStoreServices services;
        services.fileSystem = &failing;
        store.db->SetServices(services); // the store's own writes go through it too
        failing.writes = 0;
        failing.failWriteOnly = c.storeWrite;
        EXPECT_FALSE(import.Commit(*store.db));
        EXPECT_NE(import.Report().failure.find("injected failure"), std::string::npos) << import.Report().failure;
        ExpectSameFiles(StoreFiles(store), before);
        EXPECT_EQ(store.db->TotalCount(), 1);
        EXPECT_EQ(store.db->Tags().size(), 1u);
        EXPECT_EQ(store.db->Notes().size(), 1u);
    }
}

TEST(ImportSafety, ACancelAtAnyNoteKeepsNothing)
{
    for (int notes = 0; notes < 9; ++notes) {
        SCOPED_TRACE(notes);
        CImportStore store;
        AddOwnNote(store);
        const auto before = StoreFiles(store);
        CImportOptions options;
        options.format = ImportFormat::Enex;
        options.paths = {Fixture("enex/traps.enex")};
        CNoteImport import(*store.db, options);
        CCancelAfter progress(notes);
        EXPECT_FALSE(import.Read(progress));
        EXPECT_TRUE(import.Report().cancelled);
        EXPECT_FALSE(import.Commit(*store.db));
        ExpectSameFiles(StoreFiles(store), before);
        EXPECT_EQ(store.db->TotalCount(), 1);
    }
}

// The window reads on a worker thread and commits on its own; what the
// worker wrote aside is taken by the commit.
TEST(ImportSafety, ReadOnAnotherThreadCommitOnThisOne)
{
    CImportStore store;
    CImportOptions options;
    options.format = ImportFormat::Markdown;
    options.paths = {Fixture("markdown/notes")};
    CNoteImport import(*store.db, options);
    CCancellableProgress progress;
    bool read = false;
    std::thread worker([&] { read = import.Read(progress); });
    worker.join();
    ASSERT_TRUE(read) << import.Report().failure;
    ASSERT_TRUE(import.Commit(*store.db)) << import.Report().failure;
    EXPECT_EQ(store.db->TotalCount(), 6);
}

// A NoteId is the creation second only while nothing of the store uses it:
// not a note, not a page or a file in the bin that no note lists.
TEST(ImportSafety, NoteIdsCollideWithNothingTheStoreHolds)
{
    const int64_t created = *ParseExchangeTime("20130730T205204Z"); // "Shopping, list" and "Same second"
    CImportStore store;
    store.clock.Set(created);
    CNoteRecord tmpl;
    tmpl.m_title = "Mine";
    ASSERT_NE(store.db->CreateNote(tmpl), nullptr); // takes `created`
    WriteBytes(store.Html() + "/" + std::to_string(created + 1) + ".htm", "a page no note lists");
    WriteBytes(store.Bin() + "/" + std::to_string(created + 2) + "_left.png", "a file no note names");
    store.clock.Set(CTestStore::kNow);
    Import(*store.db, ImportFormat::Enex, {Fixture("enex/traps.enex")});
    EXPECT_EQ(NoteTitled(*store.db, "Shopping\xE2\x80\x9A list")->m_noteId, created + 3);
    EXPECT_EQ(NoteTitled(*store.db, "Same second")->m_noteId, created + 4);
    EXPECT_EQ(ReadBytes(store.Html() + "/" + std::to_string(created + 1) + ".htm"), "a page no note lists");
    std::set<NoteId> ids;
    for (const CNoteRecord& note : store.db->Notes())
        EXPECT_TRUE(ids.insert(note.m_noteId).second) << note.m_noteId;
}

// A note made between the reading and the commit (the window stays usable)
// takes a NoteId the import had chosen: the commit refuses and keeps nothing.
TEST(ImportSafety, ANoteMadeMeanwhileWithTheSameNoteIdStopsTheCommit)
{
    CImportStore store;
    CImportOptions options;
    options.format = ImportFormat::Enex;
    options.paths = {Fixture("enex/traps.enex")};
    CNoteImport import(*store.db, options);
    CCancellableProgress progress;
    ASSERT_TRUE(import.Read(progress));
    CNoteRecord tmpl;
    tmpl.m_title = "Typed meanwhile";
    const CNoteRecord* made = store.db->CreateNote(tmpl); // at kNow, which "Timeless" took
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->m_noteId, CTestStore::kNow);
    const auto before = StoreFiles(store, true);
    EXPECT_FALSE(import.Commit(*store.db));
    EXPECT_NE(import.Report().failure.find("was made while the import ran"), std::string::npos);
    ExpectSameFiles(StoreFiles(store), before);
    EXPECT_EQ(store.db->TotalCount(), 1);
}

TEST(ImportSafety, AStoreWhoseDatabaseCouldNotBeReadTakesNoImport)
{
    CImportStore store;
    AddOwnNote(store);
    store.fs.unreadableFile = store.DbPath();
    store.Reopen();
    EXPECT_FALSE(store.Load());
    const auto before = StoreFiles(store);
    bool ok = true;
    const CImportReport report = Import(*store.db, ImportFormat::Enex, {Fixture("enex/traps.enex")}, {}, nullptr, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(report.failure.find("the note database could not be read"), std::string::npos) << report.failure;
    ExpectSameFiles(StoreFiles(store), before);
}

// A disk that fills while the pictures are written: a real file system that
// runs out of room, not an injected failure.
TEST(ImportSafety, ADiskThatFillsPartWayKeepsNothing)
{
    CSmallDisk disk("2m");
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs could be mounted: " << disk.Why();
    CTempDir source;
    std::string b64;
    for (int i = 0; i < 60000; ++i)
        b64 += "QUJDRA==\n"; // "ABCD", 4 bytes a line; each note's attachment 240 KB
    std::string enex = "<?xml version=\"1.0\"?><en-export>";
    for (int n = 0; n < 12; ++n)
        enex += "<note><title>N" + std::to_string(n) + "</title><content><![CDATA[<en-note>x</en-note>]]></content>"
                "<created>2020010" + std::to_string(n % 9 + 1) + "T000000Z</created><resource><data>" + b64 +
                "</data><mime>application/octet-stream</mime></resource></note>";
    WriteBytes(source / "big.enex", enex + "</en-export>");
    // The store lives on the small disk.
    CFixedClock clock(CTestStore::kNow);
    CStoreServices services;
    services.clock = &clock;
    CNoteDatabase db(services);
    db.SetFixedStorageFolder(disk / "store");
    ASSERT_TRUE(db.Load());
    const auto before = FilesBelow(disk / "store");
    bool ok = true;
    const CImportReport report = Import(db, ImportFormat::Enex, {source / "big.enex"}, {}, nullptr, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(report.failure.find("No space left on device"), std::string::npos) << report.failure;
    EXPECT_EQ(FilesBelow(disk / "store"), before);
    EXPECT_EQ(db.TotalCount(), 0);
}
