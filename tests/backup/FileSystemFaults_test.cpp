// Backup and restore when the file system fails them part-way: a full disk
// while files are unpacked, a flush the disk refuses, a rename refused in the
// middle of putting files in place.
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "backup/BackupArchive.h"
#include "backup/RestoreArchive.h"
#include "platform/FileSystem.h"
#include "tests/backup/BackupTestKit.h"

using namespace backup_test;

namespace {

// The reason every injected refusal leaves as the last error; the tests compare results and
// messages against it, so a match shows the failure came from this file system and not from the
// disk.
constexpr const char* kInjected = "injected failure";

// A file system that refuses chosen operations with kInjected.
class CFailingFileSystem : public CPosixFileSystem {
public:
    // Only handles opened with FileOpen::WriteNoLink are refused, so reading the archive still
    // works while writes fail.
    bool failWrites = false;    // every write to a file opened for writing
    bool failDataFlush = false; // every FlushData
    // Since `renames` is raised before the comparison, the first call compares 1, so the default 0
    // never refuses anything.
    int failRename = 0;         // the rename with this number (from 1) fails
    // Counts every rename attempt, the refused one included.
    int renames = 0;

    // Wraps each handle the real file system opens; a null handle is passed back unwrapped.
    std::unique_ptr<IFileHandle> OpenFile(const std::string& path, FileOpen how) override
    {
        std::unique_ptr<IFileHandle> file = CPosixFileSystem::OpenFile(path, how);
        if (!file)
            return file;
        return std::make_unique<CFailingHandle>(std::move(file), *this, how == FileOpen::WriteNoLink);
    }
    Renamed Rename(const std::string& from, const std::string& to) override
    {
        // With failRename = 3, calls one and two pass, the third is refused, and the fourth and
        // later pass again.
        if (++renames == failRename) {
            SetLastError(kInjected);
            return Renamed::Failed;
        }
        return CPosixFileSystem::Rename(from, to);
    }

private:
    // Forwards every call to the real handle except Write and FlushData, which read the owner's
    // flags at the moment of the call, so a flag set after a file was opened still takes effect.
    class CFailingHandle : public IFileHandle {
    public:
        CFailingHandle(std::unique_ptr<IFileHandle> file, CFailingFileSystem& owner, bool writing)
            : m_file(std::move(file)), m_owner(owner), m_writing(writing)
        {
        }
        bool Inspect(FileInfo& info) override { return m_file->Inspect(info); }
        bool Read(void* buffer, size_t size, size_t& got) override { return m_file->Read(buffer, size, got); }
        bool ReadAt(void* buffer, size_t size, int64_t offset, size_t& got) override
        {
            return m_file->ReadAt(buffer, size, offset, got);
        }
        bool Write(const void* bytes, size_t size) override
        {
            // Refuse always returns true, so when refusing, the real Write is never reached and
            // false comes back; otherwise the result is the real write's.
            return !(m_writing && m_owner.failWrites && Refuse()) && m_file->Write(bytes, size);
        }
        bool SetModifiedTime(FileTime time) override { return m_file->SetModifiedTime(time); }
        bool Flush() override { return m_file->Flush(); }
        // Unlike Write, this refuses on every handle, not only those opened for writing.
        bool FlushData() override { return !(m_owner.failDataFlush && Refuse()) && m_file->FlushData(); }
        bool Close() override { return m_file->Close(); }

    private:
        // Returns true so it can sit inside the conditions above and set the error only when they
        // decide to refuse.
        static bool Refuse()
        {
            SetLastError(kInjected);
            return true;
        }
        std::unique_ptr<IFileHandle> m_file;
        // The handle keeps a reference, so it must not outlive the file system that opened it.
        CFailingFileSystem& m_owner;
        bool m_writing;
    };
};

// The names in `dir` that a writer leaves only while at work.
std::vector<std::string> TemporaryNames(const std::string& dir)
{
    // Looks only at the top level of `dir`, and matches ".tmp" anywhere in a name, not just at its
    // end.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".tmp") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

// Both failures strike before anything is renamed into place, so each case expects the store
// untouched and no rename attempted.
TEST(FileSystemFaults, ARestoreThatCannotStageOrFlushChangesNothing)
{
    const struct {
        const char* what;
        bool failWrites;
        bool failDataFlush;
    } cases[] = {
        {"the disk fills up while entries are unpacked", true, false},
        {"the unpacked files cannot be flushed to the disk", false, true},
    };
    // Each case builds its own store and archive, so one case's leftovers cannot affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CWorkingElsewhere elsewhere;
        CTempDir tmp;
        const std::string store = tmp / "store";
        WriteSampleStore(store);
        CSilentBackupProgress silent;
        ASSERT_EQ(BackupStorageFolder(store, tmp / "a.zip", silent).status, BackupStatus::Succeeded);
        // The store is changed after the backup, so any file the restore did put in place would
        // make the snapshot differ from `before`.
        WriteBytes(store + "/Quillnote.ini", "[options]\r\nfont_name=Arial\r\n");
        WriteBytes(store + "/html/1214567890.txt", Utf16Bytes("changed"));
        const auto before = Snapshot(store);

        CFailingFileSystem files;
        files.failWrites = c.failWrites;
        files.failDataFlush = c.failDataFlush;
        CRestoreResult r = RestoreStorageFolder(store, tmp / "a.zip", silent, files);
        EXPECT_EQ(r.status, RestoreStatus::Failed);
        EXPECT_EQ(r.reason, kInjected);
        EXPECT_EQ(DescribeRestoreResult(r)[0].text,
                  std::string("Unable to restore the backup, nothing was changed\n\n") + kInjected);
        EXPECT_EQ(Snapshot(store), before);
        EXPECT_EQ(TemporaryNames(store), std::vector<std::string>{}) << "the staging folder is gone";
        // Zero shows that the failure stopped the restore before even the journal was renamed.
        EXPECT_EQ(files.renames, 0);
    }
}

// Files are put in place one rename at a time: one that is refused leaves its
// file as it was, names it, and the others still arrive.
TEST(FileSystemFaults, ARenameRefusedPartWayLeavesThatFileWholeAndNamesIt)
{
    CWorkingElsewhere elsewhere;
    CTempDir tmp;
    const std::string store = tmp / "store";
    WriteSampleStore(store);
    const auto original = Snapshot(store);
    CSilentBackupProgress silent;
    ASSERT_EQ(BackupStorageFolder(store, tmp / "a.zip", silent).status, BackupStatus::Succeeded);
    const std::map<std::string, std::string> changed = {
        {"Quillnote.ini", "[options]\r\nfont_name=Arial\r\n"},
        {"wav/alarm.wav", "RIFF....changed"},
        {"html/1214567890.txt", Utf16Bytes("changed")},
    };
    for (const auto& [name, bytes] : changed)
        WriteBytes(store + "/" + name, bytes);

    CFailingFileSystem files;
    // The first rename gives the journal its name; the second of the three files' fails.
    files.failRename = 3;
    CRestoreResult r = RestoreStorageFolder(store, tmp / "a.zip", silent, files);
    ASSERT_EQ(r.status, RestoreStatus::Completed);
    // One rename for the journal plus one for each of the three changed files, the refused one
    // counted.
    EXPECT_EQ(files.renames, 4);
    ASSERT_EQ(r.notWritten.size(), 1u);
    // Which file comes second depends on the restore's order, so any of the changed files is
    // accepted.
    const std::string refused = r.notWritten[0];
    ASSERT_TRUE(changed.count(refused)) << refused;
    // Every file of the original store counts as restored except the refused one.
    EXPECT_EQ(r.restored, static_cast<int>(original.size()) - 1);
    auto expected = original;
    // The refused file keeps the changed bytes written before the restore.
    expected[refused] = changed.at(refused);
    EXPECT_EQ(Snapshot(store), expected);
    EXPECT_EQ(TemporaryNames(store), std::vector<std::string>{});
    EXPECT_NE(DescribeRestoreResult(r)[0].text.find("Files that could not be written:\n" + refused),
              std::string::npos);
}

TEST(FileSystemFaults, ABackupWhoseArchiveCannotBeRenamedIntoPlaceKeepsTheOlderOne)
{
    CWorkingElsewhere elsewhere;
    CTempDir tmp;
    WriteSampleStore(tmp / "store");
    const std::string out = tmp / "out";
    fs::create_directory(out);
    WriteBytes(out + "/a.zip", "an older archive");

    CFailingFileSystem files;
    // Here the first rename is the one that would move the new archive over a.zip.
    files.failRename = 1;
    CSilentBackupProgress silent;
    CBackupResult r = BackupStorageFolder(tmp / "store", out + "/a.zip", silent, files);
    EXPECT_EQ(r.status, BackupStatus::WriteFailed);
    EXPECT_EQ(r.reason, kInjected);
    EXPECT_EQ(DescribeBackupResult(r)[0].text,
              "Backup failed, unable to write zip file\n\n" + r.archivePath + "\n\n" + kInjected);
    EXPECT_EQ(ReadBytes(out + "/a.zip"), "an older archive");
    // A single entry means only a.zip remains in `out`.
    EXPECT_EQ(Snapshot(out).size(), 1u) << "no temporary file is left";
}
