// How a failure is told: the file system's reason for each operation, and
// the store's one line naming the file and that reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "tests/store/StoreTestKit.h"

namespace fs = std::filesystem;

// Each case runs one CPosixFileSystem operation that must fail, then checks the exact text
// LastError reports for it. The expected texts are the C library's usual error messages.
TEST(Failures, TheFileSystemGivesTheSystemsWordsForEachFailure)
{
    CTempDir dir;
    CPosixFileSystem files;
    // The file holds one byte, so the check after the loop can show that no failing case,
    // CreateNewFile over it included, altered it.
    WriteBytes(dir / "file", "x");
    fs::create_directory(dir / "folder");
    // bytes, names and stamp are output arguments shared by the cases. Their contents after a
    // failure are never checked.
    std::string bytes;
    std::vector<std::string> names;
    FileStamp stamp;
    // what labels the case for SCOPED_TRACE, op returns the operation's success flag, and reason
    // is the LastError text expected right after op.
    struct Case {
        const char* what;
        std::function<bool()> op;
        const char* reason;
    } cases[] = {
        {"read a missing file", [&] { return files.ReadFile(dir / "missing", bytes); }, "No such file or directory"},
        {"read a folder", [&] { return files.ReadFile(dir / "folder", bytes); }, "Is a directory"},
        {"read a folder in pieces", [&] { return files.ReadFilePieces(dir / "folder", [](std::string_view) {}); },
         "Is a directory"},
        {"replace a file in a missing folder", [&] { return files.WriteFileAtomic(dir / "missing/f", "x"); },
         "No such file or directory"},
        {"replace a folder by a file", [&] { return files.WriteFileAtomic(dir / "folder", "x"); }, "Is a directory"},
        {"a producer that gives up",
         [&] { return files.WriteFileAtomicPieces(dir / "new", [](const IFileSystem::PieceWriter&) { return false; }); },
         "Operation canceled"},
        {"create over an existing name", [&] { return files.CreateNewFile(dir / "file", "y"); }, "File exists"},
        {"stat a missing file", [&] { return files.Stat(dir / "missing", stamp); }, "No such file or directory"},
        {"make a folder that is there", [&] { return files.CreateFolder(dir / "folder"); }, "File exists"},
        {"copy a missing file", [&] { return files.CopyFile(dir / "missing", dir / "copy"); },
         "No such file or directory"},
        {"remove a missing file", [&] { return files.RemoveFile(dir / "missing"); }, "No such file or directory"},
        {"list a file", [&] { return files.ListFolder(dir / "file", names); }, "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This read succeeds before every case. Each reason is checked straight after its own op,
        // so a case that set no reason would show the previous case's text.
        ASSERT_TRUE(files.ReadFile(dir / "file", bytes)); // a success in between changes nothing
        EXPECT_FALSE(c.op());
        EXPECT_EQ(files.LastError(), c.reason);
    }
    // After all twelve cases the existing file still holds its one byte.
    EXPECT_EQ(ReadBytes(dir / "file"), "x");
    // The producer that returned false left no file named "new", so a cancelled
    // WriteFileAtomicPieces creates nothing at its target.
    EXPECT_FALSE(fs::exists(dir / "new"));

    // Each thread has its own: a failure elsewhere does not change this one's reason.
    ASSERT_FALSE(files.ReadFile(dir / "folder", bytes));
    // theirs is written inside the thread and read only after join, which orders the write before
    // the read.
    std::string theirs;
    // The other thread fails a different operation with a different reason. This thread's reason
    // from the folder read just above must survive it.
    std::thread([&] {
        (void)files.RemoveFile(dir / "missing"); // fails: its reason is this thread's
        theirs = files.LastError();
    }).join();
    EXPECT_EQ(theirs, "No such file or directory");
    EXPECT_EQ(files.LastError(), "Is a directory");
}

// For each store write, a fresh store loads the "basic" fixture, and then every later write fails.
// The op must return false, and LastFailure must name the right file followed by the injected
// reason. The database and settings files must both keep their bytes.
TEST(Failures, EachFailedWriteOfTheStoreNamesItsFileAndTheReason)
{
    struct Case {
        const char* what;
        std::function<bool(CNoteDatabase&)> op;
        // file maps the store to the path the failure must name: DbPath for database writes,
        // IniPath for settings-file writes, and the new note's html file for CreateNote.
        std::function<std::string(const CTestStore&)> file;
    } cases[] = {
        {"WriteDatabase", [](CNoteDatabase& db) { return db.WriteDatabase(); }, &CTestStore::DbPath},
        {"RecoverNotes", [](CNoteDatabase& db) { return db.RecoverNotes(); }, &CTestStore::DbPath},
        {"WriteSettings",
         [](CNoteDatabase& db) {
             db.Settings().SetPosX(1); // unchanged settings are not written at all
             return db.WriteSettings();
         },
         &CTestStore::IniPath},
        {"WriteTags", [](CNoteDatabase& db) { return db.WriteTags(); }, &CTestStore::IniPath},
        {"WriteTabs", [](CNoteDatabase& db) { return db.WriteTabs(); }, &CTestStore::IniPath},
        {"WriteIntSetting", [](CNoteDatabase& db) { return db.WriteIntSetting("options", "font_size", 99); },
         &CTestStore::IniPath},
        {"WriteDefaultTabCurrentNote",
         [](CNoteDatabase& db) {
             // Changing the value first gives WriteDefaultTabCurrentNote something to store, as
             // SetPosX does for WriteSettings.
             db.Tabs().SetDefaultTabCurrentNote(77);
             return db.WriteDefaultTabCurrentNote();
         },
         &CTestStore::IniPath},
        {"RenameTag", [](CNoteDatabase& db) { return db.RenameTag("Ideas", 7, "Thoughts"); }, &CTestStore::IniPath},
        {"DeleteTab", [](CNoteDatabase& db) { return db.DeleteTab("Home"); }, &CTestStore::IniPath},
        {"CreateNote, its file first",
         [](CNoteDatabase& db) { return db.CreateNote(CNoteRecord{}) != nullptr; },
         [](const CTestStore& t) { return t.dir / ("html/" + std::to_string(CTestStore::kNow) + ".htm"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store per case, so one case's LastFailure or failFrom never carries into the next.
        CTestStore t;
        t.UseFixture("basic");
        ASSERT_TRUE(t.Load());
        // A clean load leaves LastFailure empty, so the text checked after the op can only come
        // from it.
        EXPECT_EQ(t.db->LastFailure(), "");
        // Both files are read before the fault is armed, so the comparisons at the end show that
        // the failed write changed neither.
        const std::string db = ReadBytes(t.DbPath()), ini = ReadBytes(t.IniPath());
        // failFrom counts writes from 1. Setting it to one past the writes done so far makes the
        // very next write and all after it fail: if Load made 3 writes, failFrom becomes 4.
        t.fs.failFrom = t.fs.TotalWrites() + 1; // every write from here on
        EXPECT_FALSE(c.op(*t.db));
        // The message is the path, a colon and a space, then the file system's reason, which here
        // is CFaultyFileSystem::kInjected.
        EXPECT_EQ(t.db->LastFailure(), c.file(t) + ": " + CFaultyFileSystem::kInjected);
        EXPECT_FALSE(t.db->DatabaseUnreadable()) << "a failed write leaves the database readable";
        EXPECT_EQ(ReadBytes(t.DbPath()), db);
        EXPECT_EQ(ReadBytes(t.IniPath()), ini);
    }
}

// A folder stands at the settings path, so writing it fails with the system's own text rather than
// an injected one.
TEST(Failures, TheSystemsReasonReachesTheStore)
{
    CTestStore t;
    t.UseFixture("basic");
    fs::remove(t.IniPath());
    fs::create_directory(t.IniPath()); // a folder where the settings file belongs
    ASSERT_TRUE(t.Load()) << "settings that cannot be written back do not stop the notes";
    EXPECT_FALSE(t.db->DatabaseUnreadable());
    // Load itself tries to write the defaults back, and that failure is what LastFailure holds
    // after a Load that succeeded.
    EXPECT_EQ(t.db->LastFailure(), t.IniPath() + ": Is a directory") << "the defaults could not be written back";
    // Tags go to the same settings file, so they fail the same way.
    EXPECT_FALSE(t.db->WriteTags());
    EXPECT_EQ(t.db->LastFailure(), t.IniPath() + ": Is a directory");
    // The database is a separate file and writes fine, yet a success does not clear LastFailure.
    ASSERT_TRUE(t.db->WriteDatabase());
    EXPECT_EQ(t.db->LastFailure(), t.IniPath() + ": Is a directory") << "kept until the next failure";
}

// The database is made unreadable in three ways: a read error after the first piece, a folder at
// its path, and a missing file whose creation is refused. Each must fail Load, set
// DatabaseUnreadable, refuse WriteDatabase and CreateNote, and leave the tree untouched. The flag
// must clear on the next Load once mended.
TEST(Failures, AnUnreadableDatabaseIsToldAndNeverWritten)
{
    struct Case {
        const char* what;
        // spoil arms the fault before Load. mend removes it before Reopen.
        std::function<void(CTestStore&)> spoil;
        std::function<void(CTestStore&)> mend;
        const char* reason;
    } cases[] = {
        {"a read error half-way",
         [](CTestStore& t) {
             // A long file, so that with readFailsAfterPieces at 1 the failure lands after the
             // first piece rather than at the start, as the case name has it.
             WriteBytes(t.DbPath(), Utf16Bytes(std::string(200000, ';') + "\r\n"));
             t.fs.readFailsAfterPieces = 1;
         },
         [](CTestStore& t) { t.fs.readFailsAfterPieces = -1; }, CFaultyFileSystem::kInjected},
        {"a folder in its place", [](CTestStore& t) { fs::create_directory(t.DbPath()); },
         [](CTestStore& t) {
             fs::remove(t.DbPath());
             // The folder is replaced by an empty UTF-16 database, which the next Load can read.
             WriteBytes(t.DbPath(), Utf16Bytes(""));
         },
         "Is a directory"},
        {"none there, and none can be made", [](CTestStore& t) { t.fs.deniedFolder = t.DbPath(); },
         [](CTestStore& t) { t.fs.deniedFolder.clear(); }, CFaultyFileSystem::kInjected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore t;
        c.spoil(t);
        // there and before record whether a file existed and its bytes, with a folder giving no
        // bytes. The checks afterwards then prove nothing was created, removed or altered.
        const bool there = fs::exists(t.DbPath());
        const std::string before = there && !fs::is_directory(t.DbPath()) ? ReadBytes(t.DbPath()) : "";
        EXPECT_FALSE(t.Load());
        EXPECT_TRUE(t.db->DatabaseUnreadable());
        EXPECT_EQ(t.db->LastFailure(), t.DbPath() + ": " + c.reason);

        // Nothing goes to the database, and no note is made that it could not list.
        EXPECT_FALSE(t.db->WriteDatabase());
        // WriteDatabase replaces the read failure in LastFailure with its own reason for refusing.
        EXPECT_EQ(t.db->LastFailure(), t.DbPath() + ": not written, since the notes could not be read from it");
        EXPECT_EQ(t.db->CreateNote(CNoteRecord{}), nullptr);
        // After the failed Load, html and html/bin exist. The bin must be empty and html must hold
        // only the bin folder, so the refused CreateNote wrote no note file.
        EXPECT_TRUE(fs::is_empty(t.dir / "html/bin")) << "nothing in the bin";
        EXPECT_EQ(std::distance(fs::directory_iterator(t.dir / "html"), fs::directory_iterator()), 1)
            << "no note file beside the bin folder";
        EXPECT_EQ(fs::exists(t.DbPath()), there);
        // before is empty both when nothing was there and when a folder was, so the byte
        // comparison is skipped in those cases.
        if (!before.empty()) {
            EXPECT_EQ(ReadBytes(t.DbPath()), before);
        }

        // Once the cause is gone, the next Load lifts it.
        c.mend(t);
        // Reopen returns the store, so Load runs on the reopened database. If it fails, its
        // LastFailure is printed.
        ASSERT_TRUE(t.Reopen().Load()) << t.db->LastFailure();
        EXPECT_FALSE(t.db->DatabaseUnreadable());
        EXPECT_TRUE(t.db->WriteDatabase());
    }
}

// After the half-way read failure, RecoverNotes rebuilds the database from the note files in html,
// here just one. Reopening then lists exactly that note.
TEST(Failures, ARecoveryRebuildsAnUnreadableDatabase)
{
    CTestStore t;
    fs::create_directories(t.dir / "html");
    WriteBytes(t.dir / "html/1600000000.htm", Utf16Bytes("<html></html>"));
    WriteBytes(t.DbPath(), Utf16Bytes(std::string(200000, ';') + "\r\n"));
    t.fs.readFailsAfterPieces = 1;
    ASSERT_FALSE(t.Load());
    ASSERT_TRUE(t.db->DatabaseUnreadable());
    // The fault is lifted before recovering, so nothing RecoverNotes reads or writes is faulted.
    t.fs.readFailsAfterPieces = -1;
    ASSERT_TRUE(t.db->RecoverNotes()) << t.db->LastFailure();
    EXPECT_FALSE(t.db->DatabaseUnreadable());
    ASSERT_TRUE(t.Reopen().Load());
    ASSERT_EQ(t.db->Notes().size(), 1u);
    // The id equals the number in the note's file name.
    EXPECT_EQ(t.db->Notes()[0].m_noteId, 1600000000);
}

// A settings file that was there but could not be read was taken for an empty
// one: the start wrote the defaults over it, and the user's tags and tabs were
// gone. Such a file is left alone for the run; a missing one is still made.
TEST(Failures, ASettingsFileThatCannotBeReadIsNeverWrittenOver)
{
    CTestStore t;
    t.UseFixture("basic");
    const std::string ini = ReadBytes(t.IniPath());
    // unreadableFile makes every read of that path fail with kInjected, while the file stays on
    // disk unchanged.
    t.fs.unreadableFile = t.IniPath();
    ASSERT_TRUE(t.Load()) << "the notes load without their settings";
    EXPECT_TRUE(t.db->SettingsUnreadable());
    EXPECT_FALSE(t.db->DatabaseUnreadable());
    EXPECT_EQ(t.db->LastFailure(), t.IniPath() + ": " + CFaultyFileSystem::kInjected);
    // All eight notes of the fixture still load.
    EXPECT_EQ(t.db->Notes().size(), 8u);
    // The program runs on the defaults.
    EXPECT_TRUE(t.db->Tags().empty());
    EXPECT_TRUE(t.db->Tabs().empty());
    EXPECT_EQ(t.db->Tags().NextId(), 1);
    EXPECT_EQ(t.db->Settings().FontName(), "Verdana");
    EXPECT_EQ(t.db->Settings().Width(), 1080);
    EXPECT_EQ(t.db->Settings().SidebarWidth(), 260);
    EXPECT_EQ(t.db->Tabs().Current(), 0);
    EXPECT_EQ(t.db->Tabs().DefaultTabCurrentNote(), 0);
    EXPECT_EQ(t.db->Tabs().DefaultTabSort(), 0);
    EXPECT_EQ(t.db->Tabs().SearchTabSort(), 0);

    // Where an unchanged value would not be written, each case changes something first. Every
    // write must be refused with the same message.
    struct Case {
        const char* what;
        std::function<bool(CNoteDatabase&)> op;
    } writes[] = {
        {"WriteSettings",
         [](CNoteDatabase& db) {
             db.Settings().SetPosX(1);
             return db.WriteSettings();
         }},
        {"WriteTags",
         [](CNoteDatabase& db) {
             // RenameTag, later in the array, renames this tag, so it relies on this case running
             // first.
             db.Tags().AddWithId("New", 1);
             return db.WriteTags();
         }},
        {"WriteTabs", [](CNoteDatabase& db) { return db.WriteTabs(); }},
        {"WriteIntSetting", [](CNoteDatabase& db) { return db.WriteIntSetting("options", "font_size", 99); }},
        {"WriteDefaultTabCurrentNote", [](CNoteDatabase& db) { return db.WriteDefaultTabCurrentNote(); }},
        {"RenameTag", [](CNoteDatabase& db) { return db.RenameTag("New", 1, "Newer"); }},
    };
    // Not even once the file can be read again: what is in memory is not what it holds.
    for (bool readableAgain : {false, true}) {
        // In the second round the file reads fine again, yet each write is still refused with the
        // same message.
        if (readableAgain)
            t.fs.unreadableFile.clear();
        for (const Case& c : writes) {
            SCOPED_TRACE(std::string(c.what) + (readableAgain ? ", readable again" : ""));
            EXPECT_FALSE(c.op(*t.db));
            EXPECT_EQ(t.db->LastFailure(),
                      t.IniPath() + ": not written, since the settings, tags and tabs could not be read from it");
        }
    }
    // WritesTo counts writes to a path. None reached the settings file in either round.
    EXPECT_EQ(t.fs.WritesTo(t.IniPath()), 0);
    EXPECT_EQ(ReadBytes(t.IniPath()), ini);
    ASSERT_TRUE(t.db->WriteDatabase()) << "the notes are still saved";

    // The next start reads them all.
    ASSERT_TRUE(t.Reopen().Load());
    EXPECT_FALSE(t.db->SettingsUnreadable());
    EXPECT_EQ(t.db->Tags().size(), 3u);
    EXPECT_EQ(t.db->Tabs().size(), 2u);
    EXPECT_EQ(t.db->Tabs().Current(), 1);
    EXPECT_TRUE(t.db->WriteTabs());

    // A missing file is no unreadable one: the first start makes it with the defaults.
    CTestStore fresh;
    ASSERT_TRUE(fresh.Load());
    EXPECT_FALSE(fresh.db->SettingsUnreadable());
    EXPECT_EQ(ReadBytes(fresh.IniPath()), ReadBytes(FixturePath("first_start.ini")));
}

// While the settings file could not be read no tag was known, so every note
// was read without its tags, and the next rewrite of the database dropped
// them for good.
TEST(Failures, NotesKeepTheirTagsWhileTheSettingsFileCannotBeRead)
{
    CTestStore t;
    t.UseFixture("basic");
    ASSERT_TRUE(t.Load());
    // tagsOf maps each note id to its tag slots, for comparing before and after.
    auto tagsOf = [](CNoteDatabase& db) {
        std::map<NoteId, TagSlots> tags;
        for (const CNoteRecord& n : db.Notes())
            tags[n.m_noteId] = n.m_tagIds;
        return tags;
    };
    const std::map<NoteId, TagSlots> tags = tagsOf(*t.db);
    // This note carries tags 7 and 12 in its first two slots and zeros in the other three.
    ASSERT_EQ(t.db->FindNoteById(1214800000)->m_tagIds, (TagSlots{7, 12, 0, 0, 0}));

    // Loaded with unreadable settings, one note is renamed and the database rewritten. The rewrite
    // must keep every note's tag slots although no tag was known.
    t.fs.unreadableFile = t.IniPath();
    ASSERT_TRUE(t.Reopen().Load());
    ASSERT_TRUE(t.db->SettingsUnreadable());
    t.db->SetNoteTitle(*t.db->FindNoteById(1214567890), "Renamed");
    ASSERT_TRUE(t.db->WriteDatabase());

    // With the fault lifted, the reload shows the renamed title and every note's tags exactly as
    // before.
    t.fs.unreadableFile.clear();
    ASSERT_TRUE(t.Reopen().Load());
    EXPECT_EQ(t.db->FindNoteById(1214567890)->m_title, "Renamed");
    EXPECT_EQ(tagsOf(*t.db), tags);
}
