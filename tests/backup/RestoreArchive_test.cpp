/*
 * Tests how a zip archive is restored into a storage folder. Most cases run a Python script to
 * build the archive, restore it with RestoreStorageFolder through RestoreMadeArchive, and then
 * check the store on disk against the CRestoreResult. That result carries the status, the refused
 * and unwritten entry names and the restored count. DescribeRestoreResult turns it into the
 * message the user sees. ConfinedEntryPath and MoveStagedTree are also tested directly, the latter
 * with CFaultyFileSystem. Each case builds its own CTempDir, so no case sees another's files.
 */
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <unistd.h>

#include "backup/RestoreArchive.h"
#include "backup/StagedTree.h"
#include "tests/backup/BackupTestKit.h"
#include "tests/store/StoreTestKit.h"

using namespace backup_test;

namespace {

// Every script gets the archive to write as `out` and an absolute folder
// outside the storage folder as `outside`; `patch` rewrites an entry's
// declared size or CRC in its local header and in the central directory.
const char* kPrelude = R"(
import sys, zipfile, struct
out, outside = sys.argv[1], sys.argv[2]

def patch(name, size=None, crc=None):
    data = bytearray(open(out, 'rb').read())
    eocd = data.rfind(b'PK\x05\x06')
    count, = struct.unpack_from('<H', data, eocd + 10)
    pos, = struct.unpack_from('<I', data, eocd + 16)
    for _ in range(count):
        nlen, xlen, clen = struct.unpack_from('<HHH', data, pos + 28)
        local, = struct.unpack_from('<I', data, pos + 42)
        if data[pos + 46:pos + 46 + nlen].decode() == name:
            if size is not None:
                struct.pack_into('<I', data, pos + 24, size)
                struct.pack_into('<I', data, local + 22, size)
            if crc is not None:
                struct.pack_into('<I', data, pos + 16, crc)
                struct.pack_into('<I', data, local + 14, crc)
        pos += 46 + nlen + xlen + clen
    open(out, 'wb').write(data)

z = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)
)";

// Pairs a label, used in every failure message, with Python that runs after kPrelude and may use
// `z`, `out`, `outside` and `patch`.
struct ArchiveCase {
    const char* what;
    const char* script; // after the prelude; closes `z` itself when it patches
};

// Runs `script`, restores the archive into a sample store, and hands back the
// result; `tmp` holds "store", "outside" (empty) and the archive.
CRestoreResult RestoreMadeArchive(const CTempDir& tmp, const std::string& script)
{
    // The folder must exist before the script runs, since the script receives its path. The
    // hostile and corrupt cases later check that it is still empty.
    fs::create_directories(tmp / "outside");
    std::string body = script;
    // A script that patches or rewrites bytes has to close `z` first, so the archive is complete
    // on disk before it is altered. Such a script already contains "z.close()" and is left as
    // written. Any other script gets the close appended so that its entries are written out.
    if (body.find("z.close()") == std::string::npos)
        body += "\nz.close()\n";
    // The prelude and body run as a single script. The two extra arguments become sys.argv[1] and
    // sys.argv[2].
    CommandResult made = RunPython(tmp, std::string(kPrelude) + body, {tmp / "archive.zip", tmp / "outside"});
    // EXPECT rather than ASSERT: a failed script is reported, but the restore still runs and
    // returns a result.
    EXPECT_EQ(made.status, 0) << made.err;
    CSilentBackupProgress silent;
    // The store is not created here. Callers make it first, usually with WriteSampleStore.
    return RestoreStorageFolder(tmp / "store", tmp / "archive.zip", silent);
}

} // namespace

// ConfinedEntryPath returns a relative path with forward slashes, dropping "." and empty segments,
// or nullopt for a name that is refused. The cases refuse a leading slash or backslash, a drive
// prefix, any ".." segment (even "a/.."), a NUL byte and the empty name. For example,
// "html\\1.htm" gives "html/1.htm" and "./" gives "". "..hidden" and "html/C:x" are kept, because
// neither is a ".." segment and the drive only counts at the start.
TEST(RestoreArchive, EntryNamesAreConfinedToTheStorageFolder)
{
    const struct {
        std::string name;
        std::optional<std::string> path;
    } cases[] = {
        {"./alarms.db", "alarms.db"},
        {"alarms.db", "alarms.db"},
        {"html/bin/1_a b.jpg", "html/bin/1_a b.jpg"},
        {"html\\1.htm", "html/1.htm"},
        {"html/./x//y", "html/x/y"},
        {"./", ""},
        {"..hidden", "..hidden"},
        {"html/C:x", "html/C:x"},
        {"../x", std::nullopt},
        {"/etc/x", std::nullopt},
        {"\\x", std::nullopt},
        {"C:\\x", std::nullopt},
        {"c:x", std::nullopt},
        {"a/../../x", std::nullopt},
        {"a\\..\\x", std::nullopt},
        {"a/..", std::nullopt},
        {std::string("x\0y", 3), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConfinedEntryPath(c.name), c.path) << c.name;
}

// The zip tool run inside the source folder writes names without "./", while the Python writer
// prefixes every name with "./". Both archives must give back a store equal to the source.
TEST(RestoreArchive, ArchivesOfInfoZipAndPythonRestoreWithAndWithoutDotSlash)
{
    CWorkingElsewhere elsewhere;
    CTempDir tmp;
    const std::string source = tmp / "source";
    WriteSampleStore(source);
    const auto original = Snapshot(source);
    // The cd makes the entry names relative to the source folder, and "../plain.zip" puts the
    // archive in tmp beside it.
    ASSERT_EQ(RunCommand("cd " + ShellQuote(source) + " && zip -r -q ../plain.zip .").status, 0);
    CommandResult py = RunPython(tmp, R"(
import os, sys, zipfile
src, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    for folder, dirs, files in os.walk(src):
        for f in files:
            path = os.path.join(folder, f)
            z.write(path, './' + os.path.relpath(path, src))
)",
                                 {source, tmp / "dotted.zip"});
    ASSERT_EQ(py.status, 0) << py.err;

    for (const char* archive : {"plain.zip", "dotted.zip"}) {
        const std::string store = tmp / (std::string("into-") + archive);
        fs::create_directory(store);
        CSilentBackupProgress silent;
        CRestoreResult r = RestoreStorageFolder(store, tmp / archive, silent);
        EXPECT_EQ(r.status, RestoreStatus::Completed) << archive;
        EXPECT_TRUE(r.refused.empty() && r.notWritten.empty()) << archive;
        EXPECT_EQ(Snapshot(store), original) << archive;
    }
}

// Each hostile entry is followed by the harmless "html/ok.htm". This shows that one refused name
// neither stops the restore nor prevents later entries from being written.
TEST(RestoreArchive, HostileNamesAreNeverWrittenAndNamedInTheMessage)
{
    const ArchiveCase cases[] = {
        {"../x", "z.writestr('../x', 'evil')"},
        {"absolute", "z.writestr(outside + '/x', 'evil')"},
        {"drive", "z.writestr('C:\\\\x', 'evil')"},
        {"dots inside", "z.writestr('a/../../x', 'evil')"},
        {"backslashes", "z.writestr('..\\\\x', 'evil')"},
        {"symbolic link",
         "i = zipfile.ZipInfo('html/link')\n"
         "i.create_system = 3\n"
         "i.external_attr = 0o120777 << 16\n"
         "z.writestr(i, outside)\n"
         "z.writestr('html/link/x', 'through the link')"},
    };
    for (const ArchiveCase& c : cases) {
        CWorkingElsewhere elsewhere;
        CTempDir tmp;
        WriteSampleStore(tmp / "store");
        const auto before = Snapshot(tmp / "store");
        CRestoreResult r = RestoreMadeArchive(tmp, std::string(c.script) + "\nz.writestr('html/ok.htm', 'fine')");
        ASSERT_EQ(r.status, RestoreStatus::Completed) << c.what;
        EXPECT_EQ(r.refused.size(), 1u) << c.what;
        // In the link case the link entry is refused, but "html/link/x" is restored as a plain
        // file in a real folder, so two entries count as restored. Every other case restores only
        // "html/ok.htm".
        EXPECT_EQ(r.restored, c.what == std::string("symbolic link") ? 2 : 1) << c.what;
        EXPECT_EQ(ReadBytes(tmp / "store/html/ok.htm"), "fine") << c.what;

        // Nothing beside the store, nothing in `outside`, no link in the store.
        std::set<std::string> beside;
        // Files ending in ".py" are skipped. Any name beside the three expected ones would mean a
        // write landed outside the store.
        for (const auto& e : fs::directory_iterator(tmp.Path()))
            if (e.path().extension() != ".py")
                beside.insert(e.path().filename().string());
        EXPECT_EQ(beside, (std::set<std::string>{"store", "outside", "archive.zip"})) << c.what;
        EXPECT_TRUE(fs::is_empty(tmp / "outside")) << c.what;
        auto after = Snapshot(tmp / "store");
        after.erase("html/ok.htm");
        after.erase("html/link/x");
        EXPECT_EQ(after, before) << c.what;
        EXPECT_FALSE(fs::is_symlink(tmp / "store/html/link")) << c.what;

        // The first message must name the refused entry and carry a warning icon.
        BackupMessages m = DescribeRestoreResult(r);
        EXPECT_NE(m[0].text.find(r.refused[0]), std::string::npos) << c.what;
        EXPECT_EQ(m[0].icon, MsgIcon::Warning) << c.what;
    }
}

// Every archive opens with a valid entry that would replace Quillnote.db. A CorruptArchive result
// with the store unchanged shows that a later bad entry keeps even that first entry from being put
// in place.
TEST(RestoreArchive, ACorruptArchiveChangesNothing)
{
    // Each archive starts with a good entry that would replace the database.
    const std::string good = "z.writestr('./Quillnote.db', 'replaced')\n";
    // The bomb writes 1024 chunks of 1 MiB, then patches the declared size to 1024. "truncated"
    // keeps half the bytes, which cuts off the end of the archive. "CRC mismatch" patches the
    // checksum in both headers. "stored data changed" flips one bit inside uncompressed data, so
    // its checksum no longer matches.
    const ArchiveCase cases[] = {
        {"claims 1 KB, inflates to 1 GB",
         "w = z.open('html/bin/1_bomb.jpg', 'w')\n"
         "chunk = bytes(1 << 20)\n"
         "for _ in range(1024): w.write(chunk)\n"
         "w.close()\n"
         "z.close()\n"
         "patch('html/bin/1_bomb.jpg', size=1024)"},
        {"truncated",
         "z.writestr('html/1.htm', bytes(range(256)) * 400)\n"
         "z.close()\n"
         "data = open(out, 'rb').read()\n"
         "open(out, 'wb').write(data[:len(data) // 2])"},
        {"CRC mismatch",
         "z.writestr('html/1.htm', 'note text ' * 100)\n"
         "z.close()\n"
         "patch('html/1.htm', crc=0x12345678)"},
        {"stored data changed",
         "z.writestr('html/bin/1_a.jpg', b'\\xff\\xd8' + bytes(5000), zipfile.ZIP_STORED)\n"
         "z.close()\n"
         "data = bytearray(open(out, 'rb').read())\n"
         "data[data.find(b'\\xff\\xd8') + 100] ^= 1\n"
         "open(out, 'wb').write(data)"},
        {"not a zip", "z.close()\nopen(out, 'wb').write(b'just some text, not an archive')"},
        // 98 bytes that claim two billion entries, once enough to make the
        // restore ask for hundreds of gigabytes and end the program.
        {"claims two billion entries",
         "z.close()\n"
         "import struct\n"
         "n = 2**31 - 1\n"
         "record = struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, n, n, 0, 0)\n"
         "locator = struct.pack('<IIQI', 0x07064b50, 0, 16, 1)\n"
         "end = b'PK\\x05\\x06' + b'\\xff' * 16 + b'\\0\\0'\n"
         "open(out, 'wb').write(bytes(16) + record + locator + end)"},
    };
    for (const ArchiveCase& c : cases) {
        CWorkingElsewhere elsewhere;
        CTempDir tmp;
        WriteSampleStore(tmp / "store");
        const auto before = Snapshot(tmp / "store");
        CRestoreResult r = RestoreMadeArchive(tmp, good + c.script);
        EXPECT_EQ(r.status, RestoreStatus::CorruptArchive) << c.what;
        EXPECT_EQ(Snapshot(tmp / "store"), before) << c.what; // no staging folder left either
        EXPECT_TRUE(fs::is_empty(tmp / "outside")) << c.what;
        // Every corrupt case must produce the same wording, whichever check failed.
        EXPECT_EQ(DescribeRestoreResult(r)[0].text, "Unable to open backup file\n\nZip file may be corrupt");
    }
}

// The empty script still gets "z.close()" appended, so the archive is valid but holds no entries.
TEST(RestoreArchive, AnEmptyArchiveChangesNothing)
{
    CWorkingElsewhere elsewhere;
    CTempDir tmp;
    WriteSampleStore(tmp / "store");
    const auto before = Snapshot(tmp / "store");
    CRestoreResult r = RestoreMadeArchive(tmp, "");
    EXPECT_EQ(r.status, RestoreStatus::EmptyArchive);
    EXPECT_EQ(DescribeRestoreResult(r)[0].text, "Backup file appears to be empty");
    EXPECT_EQ(Snapshot(tmp / "store"), before);
}

// Each case puts something in the way of exactly one of the four entries. That entry must be the
// only one in notWritten and must appear in the message, while the other three are restored.
TEST(RestoreArchive, WhatStandsInTheWayInTheStoreIsLeftAloneAndNamed)
{
    const struct {
        const char* what;
        std::function<void(const CTempDir&)> prepare;
        const char* blocked; // the entry that cannot be put in place
    } cases[] = {
        {"a file where a folder goes", [](const CTempDir& t) {
             fs::remove_all(t / "store/wav");
             WriteFile(t / "store/wav", "a file");
         }, "wav/a.wav"},
        {"a link to a folder outside",
         [](const CTempDir& t) {
             fs::create_directories(t / "outside");
             fs::remove_all(t / "store/html/bin");
             // With html/bin replaced by a link to `outside`, writing "html/bin/1_x.jpg" through
             // it would land outside the store. The check that `outside` stays empty catches that.
             fs::create_directory_symlink(t / "outside", t / "store/html/bin");
         },
         "html/bin/1_x.jpg"},
        {"a folder where a file goes", [](const CTempDir& t) { fs::create_directories(t / "store/html/1.htm/x"); },
         "html/1.htm"},
    };
    for (const auto& c : cases) {
        CWorkingElsewhere elsewhere;
        CTempDir tmp;
        WriteSampleStore(tmp / "store");
        c.prepare(tmp);
        CRestoreResult r = RestoreMadeArchive(tmp, "z.writestr('wav/a.wav', 'sound')\n"
                                                   "z.writestr('html/bin/1_x.jpg', 'picture')\n"
                                                   "z.writestr('html/1.htm', 'note')\n"
                                                   "z.writestr('./alarms.db', 'alarms')");
        ASSERT_EQ(r.status, RestoreStatus::Completed) << c.what;
        EXPECT_EQ(r.notWritten, std::vector<std::string>{c.blocked}) << c.what;
        EXPECT_EQ(r.restored, 3) << c.what;
        EXPECT_EQ(ReadBytes(tmp / "store/alarms.db"), "alarms") << c.what;
        EXPECT_TRUE(fs::is_empty(tmp / "outside")) << c.what;
        EXPECT_NE(DescribeRestoreResult(r)[0].text.find(c.blocked), std::string::npos) << c.what;
    }
}

// Windows writers store names in their code page, without the UTF-8 flag.
TEST(RestoreArchive, NamesWithoutTheUtf8FlagAreReadAsWindows1252)
{
    CWorkingElsewhere elsewhere;
    CTempDir tmp;
    WriteSampleStore(tmp / "store");
    // The name is first written in ASCII, then one byte is swapped for 0xE9, so the entry has no
    // UTF-8 flag. The swap keeps the byte count the same, so the name lengths recorded in the
    // archive stay correct. As Windows-1252, 0xE9 is "é", which is UTF-8 C3 A9 in the expected
    // path.
    CRestoreResult r = RestoreMadeArchive(tmp, "z.writestr('html/bin/1_cafX.png', 'picture')\n"
                                               "z.close()\n"
                                               "data = open(out, 'rb').read().replace(b'cafX', b'caf\\xe9')\n"
                                               "open(out, 'wb').write(data)");
    ASSERT_EQ(r.status, RestoreStatus::Completed);
    EXPECT_EQ(ReadBytes(tmp / "store/html/bin/1_caf\xC3\xA9.png"), "picture");
}

// A folder that could not be listed was taken for an empty one: a folder of
// the store in the way was removed whole to make room for the staged one, and
// a staged folder's files stayed behind while the restore counted them in.
TEST(RestoreArchive, AFolderThatCannotBeListedIsNeitherRemovedNorPassedOver)
{
    // MoveStagedTree moves the staging tree into the store and returns what it could not move.
    // CFaultyFileSystem makes the one folder named in `unlistable` fail to list.
    struct Case {
        const char* what;
        const char* unlistable; // below the temporary folder
        std::vector<std::string> unmoved;
        std::map<std::string, std::string> store; // the store's files afterwards
    } cases[] = {
        {"a folder of the store", "store/wav", {},
         {{"wav/alarm.wav", "old"}, {"wav/new.wav", "new"}, {"html/0.htm", "kept"}, {"html/1.htm", "page"},
          {"top.txt", "top"}}},
        {"a staged folder, moved file by file", "staging/html", {"html"},
         {{"wav/alarm.wav", "old"}, {"wav/new.wav", "new"}, {"html/0.htm", "kept"}, {"top.txt", "top"}}},
    };
    for (const Case& c : cases) {
        // Labels every failure below with the case's name.
        SCOPED_TRACE(c.what);
        CTempDir tmp;
        const std::string store = tmp / "store", staging = tmp / "staging";
        WriteFile(store + "/wav/alarm.wav", "old");
        WriteFile(store + "/html/0.htm", "kept");
        WriteFile(staging + "/wav/new.wav", "new");
        WriteFile(staging + "/html/1.htm", "page");
        WriteFile(staging + "/top.txt", "top");
        CFaultyFileSystem files;
        files.unlistableFolder = tmp / c.unlistable;
        EXPECT_EQ(MoveStagedTree(staging, store, files), c.unmoved);
        EXPECT_EQ(Snapshot(store), c.store);
    }
}
