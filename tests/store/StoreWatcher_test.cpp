// Changes other programs make to a storage folder while it is open, told
// apart from the process's own writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/FileSystem.h"
#include "platform/StampingFileSystem.h"
#include "store/StoreWatcher.h"
#include "tests/support/TestUtil.h"

namespace {

namespace fs = std::filesystem;

struct CWatchedStore {
    CTempDir dir;
    CStampingFileSystem files{DefaultFileSystem()};
    CStoreWatcher watcher{files};
    std::string db = dir / "Quillnote.db", ini = dir / "Quillnote.ini", alarms = dir / "alarms.db";
    std::string page = dir / "html/1500000000.htm";

    CWatchedStore()
    {
        fs::create_directory(dir / "html");
        for (const std::string& path : {db, ini, alarms, page})
            WriteBytes(path, "first");
        watcher.Prepare(dir.Path(), "alarms.db");
        std::string bytes;
        for (const std::string& path : {db, ini, alarms})
            EXPECT_TRUE(files.ReadFile(path, bytes)); // as the store's load reads them
        files.Remember(page);                         // as the editor shows it
        EXPECT_TRUE(watcher.Start()) << watcher.LastFailure();
        EXPECT_FALSE(watcher.Poll().Any());
    }
    // Another program's write: a new file renamed over the old one, as
    // synchronising tools do, or the old one rewritten in place.
    static void WriteOutside(const std::string& path, const std::string& bytes, bool inPlace)
    {
        if (inPlace) {
            WriteBytes(path, bytes);
            return;
        }
        WriteBytes(path + ".sync-tmp", bytes);
        fs::rename(path + ".sync-tmp", path);
    }
    // Polls as the window's timer does until a poll reports something, at most `polls` times.
    StoreChanges PollUntilReported(int polls = CStoreWatcher::kMaxPollsWaiting + 2)
    {
        for (int i = 0; i < polls; ++i)
            if (StoreChanges changes = watcher.Poll(); changes.Any())
                return changes;
        return {};
    }
};

TEST(StoreWatcher, OwnWritesNeverCountAsChanges)
{
    CWatchedStore store;
    ASSERT_TRUE(store.files.WriteFileAtomic(store.db, "mine"));
    ASSERT_TRUE(store.files.WriteFileAtomic(store.ini, "mine"));
    ASSERT_TRUE(store.files.WriteFileAtomic(store.page, "mine"));
    ASSERT_TRUE(store.files.CreateNewFile(store.dir / "html/1500000001.htm", "new note"));
    ASSERT_TRUE(store.files.WriteFileAtomic(store.dir / "html/1500000001.htm", "typed"));
    ASSERT_TRUE(store.files.RemoveFile(store.alarms));
    EXPECT_FALSE(store.PollUntilReported().Any());
}

TEST(StoreWatcher, OutsideWritesAreToldOnceTheWritingStops)
{
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "renamed over");
        CWatchedStore store;
        CWatchedStore::WriteOutside(store.db, "theirs", inPlace);
        CWatchedStore::WriteOutside(store.page, "theirs", inPlace);
        // The poll that sees the events waits for the writing to stop.
        EXPECT_FALSE(store.watcher.Poll().Any());
        const StoreChanges changes = store.watcher.Poll();
        EXPECT_TRUE(changes.database);
        EXPECT_FALSE(changes.settings);
        EXPECT_FALSE(changes.alarms);
        EXPECT_EQ(changes.pages, std::vector<std::string>{store.page});
        EXPECT_FALSE(store.watcher.Poll().Any()) << "told once";
    }
}

TEST(StoreWatcher, AChangeRightAfterAnOwnWriteIsStillTold)
{
    CWatchedStore store;
    ASSERT_TRUE(store.files.WriteFileAtomic(store.ini, "mine"));
    CWatchedStore::WriteOutside(store.ini, "theirs, same size", false);
    CWatchedStore::WriteOutside(store.alarms, "theirs", true);
    const StoreChanges changes = store.PollUntilReported();
    EXPECT_TRUE(changes.settings);
    EXPECT_TRUE(changes.alarms);
    EXPECT_FALSE(changes.database);
}

TEST(StoreWatcher, ChangesBetweenTheReadAndTheStartAreFound)
{
    CTempDir dir;
    CStampingFileSystem files{DefaultFileSystem()};
    CStoreWatcher watcher{files};
    WriteBytes(dir / "Quillnote.db", "first");
    fs::create_directory(dir / "html");
    watcher.Prepare(dir.Path(), "alarms.db");
    std::string bytes;
    ASSERT_TRUE(files.ReadFile(dir / "Quillnote.db", bytes));
    ASSERT_FALSE(files.ReadFile(dir / "alarms.db", bytes)); // not there when read
    CWatchedStore::WriteOutside(dir / "Quillnote.db", "theirs", false);
    WriteBytes(dir / "alarms.db", "made meanwhile");
    ASSERT_TRUE(watcher.Start());
    const StoreChanges changes = watcher.Poll();
    EXPECT_TRUE(changes.database);
    EXPECT_TRUE(changes.alarms);
}

TEST(StoreWatcher, FilesRemovedOrOutsideTheStoreAreNotTold)
{
    CWatchedStore store;
    fs::remove(store.db);
    WriteBytes(store.dir / "html/1500000000.txt", "companion");
    WriteBytes(store.dir / "notes.bak", "elsewhere");
    fs::create_directory(store.dir / "html/bin");
    WriteBytes(store.dir / "html/bin/picture.htm", "a bin file");
    // A page replaced by a folder, or by a link to another file.
    fs::remove(store.page);
    fs::create_directory(store.page);
    fs::remove(store.ini);
    fs::create_symlink(store.alarms, store.ini);
    EXPECT_FALSE(store.PollUntilReported().Any());
}

TEST(StoreWatcher, AWriterThatNeverStopsIsToldAfterAWhile)
{
    CWatchedStore store;
    StoreChanges changes;
    int polls = 0;
    for (; polls < 3 * CStoreWatcher::kMaxPollsWaiting && !changes.Any(); ++polls) {
        CWatchedStore::WriteOutside(store.page, "theirs " + std::to_string(polls), true);
        changes = store.watcher.Poll();
    }
    EXPECT_EQ(polls, CStoreWatcher::kMaxPollsWaiting);
    EXPECT_EQ(changes.pages, std::vector<std::string>{store.page});
}

TEST(StoreWatcher, TimesTouchedOrTheSameBytesWrittenAgainAreNotChanges)
{
    CWatchedStore store;
    // A synchronising tool sets each file's times, or writes it again as it was.
    for (const std::string& path : {store.db, store.ini, store.page})
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::hours(1));
    CWatchedStore::WriteOutside(store.alarms, "first", false);
    EXPECT_FALSE(store.PollUntilReported().Any());
    // A file written by this process, then touched, is not a change either.
    ASSERT_TRUE(store.files.WriteFileAtomic(store.db, "mine"));
    fs::last_write_time(store.db, fs::last_write_time(store.db) + std::chrono::hours(2));
    EXPECT_FALSE(store.PollUntilReported().Any());
    // A real change after a touch still is.
    CWatchedStore::WriteOutside(store.db, "theirs", false);
    EXPECT_TRUE(store.PollUntilReported().database);
}

TEST(StoreWatcher, ARenameOverAStoreFileIsAChange)
{
    // Each tool writes a temporary file of its own naming, then renames it over the file.
    for (const char* temporary : {".syncthing.Quillnote.db.tmp", ".Quillnote.db.~5f3a", "Quillnote.db.dropbox-tmp",
                                  "~Quillnote.db.tmp"}) {
        SCOPED_TRACE(temporary);
        CWatchedStore store;
        WriteBytes(store.dir / temporary, "theirs");
        fs::rename(store.dir / temporary, store.db);
        const StoreChanges changes = store.PollUntilReported();
        EXPECT_TRUE(changes.database);
        EXPECT_FALSE(changes.settings || changes.alarms || !changes.pages.empty() || !changes.conflictCopies.empty());
    }
}

TEST(StoreWatcher, ABurstOfAThousandPagesIsToldOnce)
{
    CWatchedStore store;
    std::vector<std::string> pages;
    for (int i = 0; i < 1000; ++i) {
        pages.push_back(store.dir / ("html/" + std::to_string(1600000000 + i) + ".htm"));
        CWatchedStore::WriteOutside(pages.back(), "page " + std::to_string(i), false);
    }
    CWatchedStore::WriteOutside(store.db, "theirs", false);
    int reports = 0;
    StoreChanges changes;
    for (int i = 0; i < CStoreWatcher::kMaxPollsWaiting + 2; ++i)
        if (StoreChanges c = store.watcher.Poll(); c.Any()) {
            ++reports;
            changes = c;
        }
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(changes.database);
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(changes.pages, pages);
}

TEST(StoreWatcher, AConflictCopyAppearingIsTold)
{
    CWatchedStore store;
    const std::string copies[] = {store.dir / "Quillnote.sync-conflict-20240105-101112-ABCDEFG.db",
                                  store.dir / "html/1500000000 (conflicted copy 2024-01-05 093612).htm"};
    for (const std::string& copy : copies)
        CWatchedStore::WriteOutside(copy, "the other side's", false);
    // Look-alikes, and a copy of a file that is not the store's.
    for (const char* name : {"Quillnote-old.db", "notes.sync-conflict-20240105-101112-ABCDEFG.db",
                             "html/bin/1500000000_a.sync-conflict-20240105-101112-ABCDEFG.jpg"})
        WriteBytes(store.dir / name, "not a conflict copy of ours");
    StoreChanges changes = store.PollUntilReported();
    std::sort(changes.conflictCopies.begin(), changes.conflictCopies.end());
    EXPECT_EQ(changes.conflictCopies, std::vector<std::string>(std::begin(copies), std::end(copies)));
    EXPECT_FALSE(changes.StoreFiles());
    EXPECT_TRUE(changes.pages.empty()) << "a page's conflict copy is no page";
    EXPECT_FALSE(store.PollUntilReported().Any()) << "told once";
}

} // namespace
