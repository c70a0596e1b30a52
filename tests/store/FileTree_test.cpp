// The file system's operations for walking and rearranging a folder tree:
// what they tell of a name, links they never follow, and the system's words
// for each refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "tests/store/StoreTestKit.h"

namespace fs = std::filesystem;

// The folder holds a file, a folder, a plain file and a symlink to that file. The listing must
// report the link as Link, not as the File it points at.
TEST(FileTree, NamesAreToldAsTheyAreAndLinksAreNeverFollowed)
{
    CTempDir dir;
    CPosixFileSystem files;
    WriteBytes(dir / "file", "12345");
    fs::create_directory(dir / "folder");
    WriteBytes(dir / "outside", "kept");
    // Any operation that followed "link" would change "outside", which the checks below watch.
    fs::create_symlink(dir / "outside", dir / "link");

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(files.ListFolderEntries(dir.Path(), entries));
    std::map<std::string, FileKind> kinds;
    for (const FolderEntry& e : entries)
        kinds[e.name] = e.info.kind;
    const std::map<std::string, FileKind> expected = {
        {"file", FileKind::File}, {"folder", FileKind::Folder}, {"outside", FileKind::File}, {"link", FileKind::Link}};
    EXPECT_EQ(kinds, expected);

    FileInfo info;
    ASSERT_TRUE(files.Inspect(dir / "file", info));
    EXPECT_EQ(info.kind, FileKind::File);
    EXPECT_EQ(info.size, 5);
    // The file-type bits of the POSIX mode must give the regular-file type.
    EXPECT_EQ(info.unixMode & 0170000, 0100000u);
    // A missing path is a successful Inspect with kind Missing. Failure is kept for errors such as
    // a path below a file.
    ASSERT_TRUE(files.Inspect(dir / "missing", info)) << "nothing there is an answer";
    EXPECT_EQ(info.kind, FileKind::Missing);

    // Through the link: no open, no write and no new time reaches the file it names.
    EXPECT_EQ(files.OpenFile(dir / "link", FileOpen::ReadNoLink), nullptr);
    EXPECT_EQ(files.OpenFile(dir / "link", FileOpen::WriteNoLink), nullptr);
    // The call succeeds, yet the target's time does not become 1000000000, so the time went on the
    // link itself.
    ASSERT_TRUE(files.SetModifiedTime(dir / "link", {1000000000, 0}));
    ASSERT_TRUE(files.Inspect(dir / "outside", info));
    EXPECT_NE(info.modified.seconds, 1000000000);
    EXPECT_EQ(ReadBytes(dir / "outside"), "kept");

    // A handle writes, reads back at any offset, and carries the time it is given.
    std::unique_ptr<IFileHandle> out = files.OpenFile(dir / "new", FileOpen::CreateNew);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(out->Write("abcdef", 6));
    ASSERT_TRUE(out->SetModifiedTime({1234567890, 500}));
    ASSERT_TRUE(out->Close());
    std::unique_ptr<IFileHandle> in = files.OpenFile(dir / "new", FileOpen::Read);
    ASSERT_NE(in, nullptr);
    char bytes[8] = {};
    size_t got = 0;
    // Asking for 8 bytes from offset 2 of the six-byte file yields 4, "cdef", with got set to the
    // count read.
    ASSERT_TRUE(in->ReadAt(bytes, sizeof bytes, 2, got));
    EXPECT_EQ(std::string(bytes, got), "cdef");
    ASSERT_TRUE(in->Inspect(info));
    // Both parts of the time set through the handle before Close come back unchanged.
    EXPECT_EQ(info.modified, (FileTime{1234567890, 500}));
}

// Each case must return false and leave the system's message in LastError. The OpenFile and Rename
// cases turn their result into a bool by comparing with null or Done.
TEST(FileTree, EachRefusalGivesTheSystemsWords)
{
    CTempDir dir;
    CPosixFileSystem files;
    WriteBytes(dir / "file", "x");
    fs::create_directory(dir / "folder");
    FileInfo info;
    std::vector<FolderEntry> entries;
    struct Case {
        const char* what;
        std::function<bool()> op;
        const char* reason;
    } cases[] = {
        {"inspect below a file", [&] { return files.Inspect(dir / "file/x", info); }, "Not a directory"},
        {"list a file", [&] { return files.ListFolderEntries(dir / "file", entries); }, "Not a directory"},
        {"open a missing file", [&] { return files.OpenFile(dir / "missing", FileOpen::Read) != nullptr; },
         "No such file or directory"},
        {"create a file over a taken name",
         [&] { return files.OpenFile(dir / "file", FileOpen::CreateNew) != nullptr; }, "File exists"},
        {"make a private folder that is there", [&] { return files.CreatePrivateFolder(dir / "folder"); },
         "File exists"},
        {"rename a missing file",
         [&] { return files.Rename(dir / "missing", dir / "to") == IFileSystem::Renamed::Done; },
         "No such file or directory"},
        {"rename a file over a folder",
         [&] { return files.Rename(dir / "file", dir / "folder") == IFileSystem::Renamed::Done; },
         "Is a directory"},
        {"set the time of a missing file", [&] { return files.SetModifiedTime(dir / "missing", {1, 0}); },
         "No such file or directory"},
        {"flush a missing folder", [&] { return files.FlushFolder(dir / "missing"); }, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.op());
        EXPECT_EQ(files.LastError(), c.reason);
    }
    // No refused case changed the file or removed the folder.
    EXPECT_EQ(ReadBytes(dir / "file"), "x");
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}
