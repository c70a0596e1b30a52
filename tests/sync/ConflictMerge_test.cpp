// The merge as the window uses it: on a store it has loaded, through the file
// system its watcher follows, told by the watcher, stopped before it writes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/StampingFileSystem.h"
#include "reminders/AlarmList.h"
#include "store/NoteDatabase.h"
#include "store/StoreWatcher.h"
#include "sync/ConflictMerge.h"
#include "tests/support/TestUtil.h"

namespace {

namespace fs = std::filesystem;

// Builds one database record. The title is padded to 40 columns and the page name "<id>.htm" to
// 15, followed by fixed fields, the id, the modified value and a CRLF. Text past 255 characters
// would be cut off by the buffer.
std::string Line(const char* title, long long id, long long modified)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, "%-40s,%-15s,140 ,0  ,%lld,%lld,0  ,0  ,1  ,00-00-00-00-00,3 ,0 \r\n", title,
                  (std::to_string(id) + ".htm").c_str(), id, modified);
    return buf;
}

// Maps each regular file's path, relative to root, to its bytes, so that a whole folder can be
// compared before and after.
std::map<std::string, std::string> Files(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).string()] = ReadBytes(e.path().string());
    return files;
}

// A store as the window holds it: the database and settings are written from outside, loaded, and
// put under watch. A conflict copy then appears after Start, so the watcher has something to
// report.
struct CWindowStore {
    CTempDir dir;
    CFixedClock clock{1700100000};
    CStampingFileSystem files{DefaultFileSystem()};
    CAlarmList alarms{clock, files};
    CNoteDatabase db;
    CStoreWatcher watcher{files};
    const std::string copy = dir / "Quillnote (conflicted copy 2024-01-05 093612).db";

    // Services() hands out the addresses of files, clock and alarms; these are declared before db,
    // so they already exist when db is built.
    CWindowStore() : db(Services())
    {
        fs::create_directories(dir / "html/bin");
        WriteBytes(dir / "Quillnote.db", Utf16Bytes(Line("Here", 1600000001, 1600000001)));
        WriteBytes(dir / "Quillnote.ini", Utf16Bytes("[tags]\r\ntag_count=0\r\n"));
        db.SetFixedStorageFolder(dir.Path());
        watcher.Prepare(dir.Path(), CAlarmList::kFileName);
        EXPECT_TRUE(db.Load());
        EXPECT_TRUE(watcher.Start()) << watcher.LastFailure();
        (void)watcher.Poll(); // what the load itself wrote
        // The copy repeats the store's "Here" note and adds "There" with a new id, so a merge
        // should add exactly one note.
        WriteBytes(copy, Utf16Bytes(Line("There", 1600000002, 1600000002) + Line("Here", 1600000001, 1600000001)));
    }
    CStoreServices Services()
    {
        CStoreServices s;
        s.fileSystem = &files;
        s.clock = &clock;
        s.alarms = &alarms;
        return s;
    }
    StoreChanges PollUntilReported()
    {
        for (int i = 0; i < CStoreWatcher::kMaxPollsWaiting + 2; ++i)
            if (StoreChanges changes = watcher.Poll(); changes.Any())
                return changes;
        return {};
    }
};

// Stops at the step it is told to.
class CStopAt : public IMergeProgress {
public:
    // A step of -1 never equals any `done`, so that object never stops. `steps` records each
    // `done` it was called with, and returning false asks the merge to stop.
    explicit CStopAt(int step) : m_step(step) {}
    bool Step(int done, int, const std::string&) override
    {
        steps.push_back(done);
        return done != m_step;
    }
    std::vector<int> steps;

private:
    int m_step;
};

} // namespace

TEST(ConflictMerge, TheWatcherTellsTheCopyAndTheMergesOwnWritesAreNoChange)
{
    CWindowStore store;
    const StoreChanges seen = store.PollUntilReported();
    EXPECT_EQ(seen.conflictCopies, std::vector<std::string>{store.copy});
    EXPECT_FALSE(seen.StoreFiles());

    const std::vector<CConflictCopy> copies =
        FindConflictCopies(store.files, store.dir.Path(), CAlarmList::kFileName);
    ASSERT_EQ(copies.size(), 1u);
    CStopAt never(-1);
    const CMergeReport report = MergeConflictCopies(store.db, store.alarms, copies, &never);
    // With a single copy the merge reports progress once, at step 0.
    EXPECT_EQ(never.steps, std::vector<int>{0});
    EXPECT_EQ(report.notesAdded, 1);
    EXPECT_TRUE(report.storeChanged);
    EXPECT_TRUE(report.failures.empty());
    // The count of 2 means the "Here" note, present on both sides, was not added twice.
    EXPECT_EQ(store.db.TotalCount(), 2);
    ASSERT_NE(store.db.FindNoteById(1600000002), nullptr);
    EXPECT_NE(DescribeMerge(report).find("1 note added"), std::string::npos) << DescribeMerge(report);
    // The merge wrote the database and moved the copy: the window's own doing.
    const StoreChanges after = store.PollUntilReported();
    EXPECT_FALSE(after.Any()) << after.database << " " << after.conflictCopies.size();
    // The copy is moved under conflicts/ and keeps its file name.
    EXPECT_TRUE(fs::exists(store.dir / "conflicts/2023-11-16/Quillnote (conflicted copy 2024-01-05 093612).db"));
}

TEST(ConflictMerge, AMergeStoppedWhileItReadsWritesNothing)
{
    CWindowStore store;
    const auto before = Files(store.dir.Path());
    CConflictMerge merge(store.files, store.clock, store.dir.Path(),
                         FindConflictCopies(store.files, store.dir.Path(), CAlarmList::kFileName));
    CStopAt first(0);
    // Stopping at step 0 makes Read fail. Apply then only reports the cancellation: every file's
    // bytes stay the same and the database keeps its one note.
    EXPECT_FALSE(merge.Read(&first));
    const CMergeReport report = merge.Apply(store.db, store.alarms);
    EXPECT_TRUE(report.cancelled);
    EXPECT_FALSE(report.storeChanged);
    EXPECT_EQ(Files(store.dir.Path()), before);
    EXPECT_EQ(store.db.TotalCount(), 1);
}

TEST(ConflictMerge, TheCopiesAreReadOnAnotherThreadWhileTheStoreLoads)
{
    CWindowStore store;
    // This merge reads through the default file system and clock, not the store's stamping one,
    // while the main thread loads the store. Apply runs only after the join.
    CConflictMerge merge(DefaultFileSystem(), DefaultClock(), store.dir.Path(),
                         FindConflictCopies(DefaultFileSystem(), store.dir.Path(), CAlarmList::kFileName));
    std::thread reading([&merge] { EXPECT_TRUE(merge.Read()); });
    ASSERT_TRUE(store.db.Load());
    reading.join();
    const CMergeReport report = merge.Apply(store.db, store.alarms);
    EXPECT_EQ(report.notesAdded, 1);
    EXPECT_EQ(store.db.TotalCount(), 2);
    // Taken in once.
    EXPECT_FALSE(merge.Apply(store.db, store.alarms).failures.empty());
}
