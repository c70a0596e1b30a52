#include <gtest/gtest.h>
#include <functional>
#include <set>
#include <unistd.h>

#include "backup/BackupArchive.h"
#include "backup/RestoreArchive.h"
#include "tests/backup/BackupTestKit.h"

using namespace backup_test;

namespace {

class CRecordingProgress : public IBackupProgress {
public:
    void OnFile(const std::string& name, int index, int count) override
    {
        EXPECT_EQ(index, static_cast<int>(names.size()));
        names.push_back(name);
        counts.push_back(count);
        if (onFile)
            onFile(name);
    }
    std::vector<std::string> names;
    std::vector<int> counts;
    std::function<void(const std::string&)> onFile;
};

// Python's view of an archive: testzip's verdict, then per entry its name,
// compression method and date and time, one line each.
const char* kDescribeArchive = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print(z.testzip())
    for i in z.infolist():
        print(i.filename, i.compress_type, '%04d-%02d-%02d %02d:%02d:%02d' % i.date_time, sep='|')
)";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    return lines;
}

int FolderRank(const std::string& entry)
{
    if (entry.rfind("./", 0) == 0)
        return 0;
    if (entry.rfind("wav/", 0) == 0)
        return 1;
    return entry.rfind("html/bin/", 0) == 0 ? 3 : 2;
}

} // namespace

TEST(BackupArchive, OutsideReadersSeeExactlyTheStoreFilesInFolderOrder)
{
    CWorkingElsewhere elsewhere;
    CTempDir tmp;
    const std::string store = tmp / "store";
    WriteSampleStore(store);
    // Neither other folders, nor folders below those of the store, nor links
    // (named as left out), nor the lock file of whoever changes the store go in.
    WriteFile(store + "/other/notes.txt", "not backed up");
    WriteFile(store + "/html/old/1.htm", "not backed up");
    WriteFile(store + "/html/bin/deeper/2_x.jpg", "not backed up");
    WriteFile(store + "/Quillnote.lock", "123 quillnote-cli\n");
    fs::create_symlink("/etc/hostname", store + "/html/bin/9_link.jpg");

    CRecordingProgress progress;
    CBackupResult r = BackupStorageFolder(store, tmp / "backup.zip", progress);
    ASSERT_EQ(r.status, BackupStatus::Incomplete);
    EXPECT_EQ(r.notAdded, std::vector<std::string>{"html/bin/9_link.jpg"});
    EXPECT_EQ(r.archivePath, tmp / "backup.zip");
    EXPECT_EQ(fs::current_path(), elsewhere.Path()) << "a backup leaves the current folder where it is";

    const std::set<std::string> expected = {
        "./Quillnote.db",        "./Quillnote.db.sav",        "./Quillnote.ini",
        "./Quillnote.ini.sav",   "./alarms.db",               "./.hidden",
        "wav/alarm.wav",         "html/1214567890.htm",       "html/1214567890.txt",
        "html/1214567891.htm",   "html/bin/1214567890_my photo.jpg",
        "html/bin/1214567890_thm_my photo.jpg",               "html/bin/1214567891_caf\xC3\xA9.png"};
    EXPECT_EQ(std::set<std::string>(progress.names.begin(), progress.names.end()), expected);
    EXPECT_EQ(progress.counts, std::vector<int>(expected.size(), static_cast<int>(expected.size())));
    EXPECT_EQ(r.added, static_cast<int>(expected.size()));

    CommandResult test = RunCommand("unzip -tq " + ShellQuote(r.archivePath));
    EXPECT_EQ(test.status, 0) << test.out << test.err;
    CommandResult listed = RunCommand("unzip -Z1 " + ShellQuote(r.archivePath));
    EXPECT_EQ(listed.status, 0);

    CommandResult py = RunPython(tmp, kDescribeArchive, {r.archivePath});
    ASSERT_EQ(py.status, 0) << py.err;
    std::vector<std::string> lines = Lines(py.out);
    ASSERT_EQ(lines.size(), expected.size() + 1);
    EXPECT_EQ(lines[0], "None"); // testzip found no bad entry
    std::vector<std::string> names;
    int lastRank = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string name = lines[i].substr(0, lines[i].find('|'));
        names.push_back(name);
        EXPECT_GE(FolderRank(name), lastRank) << name << " is out of folder order";
        lastRank = FolderRank(name);
        const bool picture = name.ends_with(".jpg") || name.ends_with(".png");
        EXPECT_EQ(lines[i], name + (picture ? "|0|" : "|8|") + "2021-03-04 05:06:08");
    }
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
    EXPECT_EQ(Lines(listed.out), names); // Info-ZIP reads the same names in the same order
}

TEST(BackupArchive, BackupThenRestoreGivesBackEveryFileByteForByte)
{
    CWorkingElsewhere elsewhere;
    CTempDir tmp;
    const std::string store = tmp / "store";
    WriteSampleStore(store);
    const auto original = Snapshot(store);
    CSilentBackupProgress silent;
    ASSERT_EQ(BackupStorageFolder(store, tmp / "a.zip", silent).status, BackupStatus::Succeeded);

    // Into the same folder after changes, and into an empty one.
    WriteBytes(store + "/Quillnote.db", Utf16Bytes("changed"));
    fs::remove(store + "/html/bin/1214567890_my photo.jpg");
    WriteFile(store + "/html/1300000000.htm", "made after the backup");
    std::string picture = original.at("html/bin/1214567890_thm_my photo.jpg");
    picture[picture.size() / 2] ^= 1; // same size, one bit differs
    WriteBytes(store + "/html/bin/1214567890_thm_my photo.jpg", picture);
    SetModified(store + "/html/1214567890.txt", kStamp + 3600); // only the time differs
    CRestoreResult same = RestoreStorageFolder(store, tmp / "a.zip", silent);
    EXPECT_EQ(same.status, RestoreStatus::Completed);
    EXPECT_EQ(same.restored, static_cast<int>(original.size()));
    auto afterSame = Snapshot(store);
    EXPECT_EQ(afterSame.erase("html/1300000000.htm"), 1u); // files not in the archive stay
    EXPECT_EQ(afterSame, original);
    for (const auto& [name, bytes] : original)
        EXPECT_EQ(ModifiedOf(store + "/" + name), kStamp) << name;
    EXPECT_EQ(fs::current_path(), elsewhere.Path()) << "so does a restore";

    const std::string fresh = tmp / "fresh";
    fs::create_directory(fresh);
    CRecordingProgress progress;
    CRestoreResult r = RestoreStorageFolder(fresh, tmp / "a.zip", progress);
    EXPECT_EQ(r.status, RestoreStatus::Completed);
    EXPECT_TRUE(r.refused.empty() && r.notWritten.empty());
    EXPECT_EQ(Snapshot(fresh), original);
    EXPECT_EQ(progress.names.size(), original.size());
    for (const auto& [name, bytes] : original)
        EXPECT_EQ(ModifiedOf(fresh + "/" + name), kStamp) << name;
    EXPECT_EQ(DescribeRestoreResult(r)[0].text, "Restore completed successfully!");
}

// A file that could not be added ended its folder, and the backup still said
// "Backup succeeded!" over the missing notes.
TEST(BackupArchive, AFileThatCannotBeAddedIsNamedAndTheRestStillGoIn)
{
    CWorkingElsewhere elsewhere;
    CTempDir tmp;
    const std::string store = tmp / "store";
    WriteSampleStore(store);
    CRecordingProgress progress;
    std::string victim;
    progress.onFile = [&](const std::string& name) {
        if (victim.empty() && name.rfind("html/", 0) == 0 && name.find("/bin/") == std::string::npos) {
            victim = name; // removed just before it is read, as another program might
            fs::remove(store + "/" + name);
        }
    };
    CBackupResult r = BackupStorageFolder(store, tmp / "a.zip", progress);
    ASSERT_EQ(r.status, BackupStatus::Incomplete);
    EXPECT_EQ(r.notAdded, std::vector<std::string>{victim});
    EXPECT_EQ(r.added, static_cast<int>(progress.names.size()) - 1);

    CommandResult listed = RunCommand("unzip -Z1 " + ShellQuote(r.archivePath));
    std::vector<std::string> names = Lines(listed.out);
    for (const std::string& name : progress.names)
        EXPECT_EQ(std::count(names.begin(), names.end(), name), name == victim ? 0 : 1) << name;
    BackupMessages m = DescribeBackupResult(r);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, "Backup incomplete!\n\nThese files could not be added:\n" + victim + "\n\n" + r.archivePath);
    EXPECT_EQ(m[0].icon, MsgIcon::Warning);
}

TEST(BackupArchive, AFailedBackupLeavesTheOlderArchiveWholeAndNoTemporaryFile)
{
    CWorkingElsewhere elsewhere;
    CTempDir tmp;
    const std::string out = tmp / "out";
    fs::create_directory(out);
    const std::string archive = out + "/Quillnote_1.zip";
    WriteBytes(archive, "an older archive");
    CSilentBackupProgress silent;

    // Nothing to back up: the unfinished archive goes, the old one stays.
    fs::create_directory(tmp / "empty");
    CBackupResult empty = BackupStorageFolder(tmp / "empty", archive, silent);
    EXPECT_EQ(empty.status, BackupStatus::NothingToBackup);
    EXPECT_EQ(DescribeBackupResult(empty)[0].text, "Unable to find any notes to backup");

    // The archive cannot be created: the messages once named no reason.
    WriteSampleStore(tmp / "store");
    WriteBytes(tmp / "a-file", "x");
    const struct {
        std::string folder;
        const char* reason;
    } unopenable[] = {
        {tmp / "no/such/folder", "No such file or directory"},
        {tmp / "a-file", "Not a directory"},
    };
    for (const auto& c : unopenable) {
        SCOPED_TRACE(c.folder);
        CBackupResult missing = BackupStorageFolder(tmp / "store", c.folder + "/a.zip", silent);
        EXPECT_EQ(missing.status, BackupStatus::CannotOpenArchive);
        EXPECT_EQ(missing.reason, c.folder + ": " + c.reason);
        BackupMessages m = DescribeBackupResult(missing);
        ASSERT_EQ(m.size(), 2u);
        EXPECT_EQ(m[0].text, "Backup failed, unable to open zip file");
        EXPECT_EQ(m[1].text, "Error, unable to open file [" + c.folder + "/a.zip]\n\n" + c.folder + ": " + c.reason);
    }

    // The disk fills up half-way (a file size limit on the CLI's process).
    WriteFile(tmp / "store/html/bin/1_big.jpg", JpegLikeBytes(2000000, 9));
    CommandResult full = RunCommand("trap '' XFSZ; ulimit -f 1000; " + ShellQuote(CliPath()) + " --store " +
                                    ShellQuote(tmp / "store") + " backup --to " + ShellQuote(archive));
    EXPECT_EQ(full.status, 3);
    EXPECT_NE(full.err.find("Backup failed, unable to write zip file"), std::string::npos) << full.err;

    EXPECT_EQ(ReadBytes(archive), "an older archive");
    EXPECT_EQ(Snapshot(out).size(), 1u);
}

// An archive written into the storage folder itself was listed while it was
// being written, and went into itself half-written.
TEST(BackupArchive, AnArchiveInsideTheStorageFolderIsRefused)
{
    CWorkingElsewhere elsewhere;
    CTempDir tmp;
    const std::string store = tmp / "store";
    WriteSampleStore(store);
    CSilentBackupProgress silent;
    const auto before = Snapshot(store);
    ASSERT_EQ(before.size(), 13u);
    // A new name, a store file it would replace, one below a folder, and the
    // store reached through a link of its own.
    fs::create_directory_symlink(store, tmp / "link");
    for (const std::string& target : {store + "/Quillnote_1.zip", store + "/Quillnote.db", store + "/html/x.zip",
                                      tmp / "link/alarms.db"}) {
        CBackupResult r = BackupStorageFolder(store, target, silent);
        EXPECT_EQ(r.status, BackupStatus::CannotOpenArchive) << target;
        EXPECT_NE(r.reason.find("inside the storage folder"), std::string::npos) << r.reason;
    }
    EXPECT_EQ(Snapshot(store), before) << "nothing written, nothing replaced";
}

// A file name that is not UTF-8 once went in marked as UTF-8, and Python's
// zipfile could then open no part of the archive.
TEST(BackupArchive, ANameThatIsNotUtf8LeavesTheArchiveReadable)
{
    CWorkingElsewhere elsewhere;
    CTempDir tmp;
    const std::string store = tmp / "store";
    WriteSampleStore(store);
    WriteFile(store + "/html/bin/1214567890_caf\xE9.png", "latin-1 name");
    CRecordingProgress progress;
    CBackupResult r = BackupStorageFolder(store, tmp / "backup.zip", progress);
    ASSERT_EQ(r.status, BackupStatus::Succeeded);
    CommandResult py = RunPython(tmp, "import sys, zipfile\n"
                                      "z = zipfile.ZipFile(sys.argv[1])\n"
                                      "print(z.testzip(), len(z.namelist()))\n",
                                 {r.archivePath});
    EXPECT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, "None " + std::to_string(r.added) + "\n");
}
