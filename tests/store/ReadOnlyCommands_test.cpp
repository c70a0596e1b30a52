// Commands that only read leave the store as they found it: no copy of the
// last start, no settings written back, no alarm file, no folder made.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

#include "tests/support/TestUtil.h"

namespace {

namespace fs = std::filesystem;

// Everything of a folder tree that a write would change: each entry's kind,
// bytes, inode and change and modification times (folders included, whose
// times move when an entry is made or removed in them, even for a moment).
struct CEntryState {
    bool folder = false;
    std::string bytes;
    ino_t inode = 0;
    int64_t mtimeNs = 0, ctimeNs = 0;
    bool operator==(const CEntryState&) const = default;
};

std::map<std::string, CEntryState> Snapshot(const std::string& root)
{
    std::map<std::string, CEntryState> states;
    auto add = [&](const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        CEntryState s;
        s.folder = S_ISDIR(st.st_mode);
        s.inode = st.st_ino;
        s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        s.ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        if (S_ISREG(st.st_mode))
            s.bytes = ReadBytes(path.string());
        states[fs::relative(path, root).string()] = s;
    };
    add(root);
    for (const auto& e : fs::recursive_directory_iterator(root))
        add(e.path());
    return states;
}

std::string Describe(const std::map<std::string, CEntryState>& before, const std::map<std::string, CEntryState>& after)
{
    std::string out;
    for (const auto& [path, state] : after) {
        const auto was = before.find(path);
        if (was == before.end())
            out += " made " + path + ";";
        else if (!(was->second == state))
            out += " changed " + path + (was->second.bytes == state.bytes ? " (times only)" : "") + ";";
    }
    for (const auto& [path, state] : before)
        if (!after.count(path))
            out += " removed " + path + ";";
    return out;
}

// A store as the window leaves it: pages and their text, a bin file, a
// reminder, the copies of the last start (older than the files).
void MakeFullStore(const std::string& dir)
{
    CopyFixture("basic", dir);
    fs::create_directories(dir + "/html/bin");
    fs::create_directories(dir + "/wav");
    WriteBytes(dir + "/html/1214567890.htm", Utf16Bytes("<html><body>milk and bread</body></html>"));
    WriteBytes(dir + "/html/1214567890.txt", Utf16Bytes("milk and bread"));
    WriteBytes(dir + "/html/bin/1214567890_list.txt", "a file");
    WriteBytes(dir + "/alarms.db", Utf16Bytes("1214800000,1 ,1 ,1900000000,0 ,0 ,0 ,0 ,1700000000,,\r\n"));
    WriteBytes(dir + "/Quillnote.db.sav", Utf16Bytes(""));
    WriteBytes(dir + "/Quillnote.ini.sav", Utf16Bytes("[tags]\r\ntag_count=0\r\n"));
    // A conflict copy a synchronising tool left, for `conflicts` to list and leave.
    WriteBytes(dir + "/Quillnote.sync-conflict-20240105-101112-ABCDEFG.db", Utf16Bytes(""));
}

} // namespace

TEST(ReadOnlyCommands, LeaveEveryFileOfTheStoreAsItWas)
{
    const struct {
        const char* what;
        void (*make)(const std::string& dir);
    } stores[] = {
        {"a store as the window leaves it", MakeFullStore},
        // A load writes the missing keys' defaults back; a reader must not.
        {"settings that lack most keys",
         [](const std::string& dir) {
             MakeFullStore(dir);
             WriteBytes(dir + "/Quillnote.ini", Utf16Bytes("[tags]\r\ntag_count=1\r\ntag_000=Work,12\r\n"));
         }},
        {"a store without html, wav or alarm file", [](const std::string& dir) { CopyFixture("basic", dir); }},
        {"an empty folder (a first start)", [](const std::string&) {}},
    };
    CTempDir outside;
    const std::vector<std::string> commands = {
        "info", "info --json", "list", "list --json", "list --deleted", "list --search", "list --tab Work",
        "list --sort 1", "tags", "tags --json", "tabs", "tabs --json", "alarms", "alarms --json",
        "alarms day 1 3 2030", "search milk", "search --tab Work milk", "search nothing-like-it", "conflicts",
        "conflicts --json",
        "backup --to " + ShellQuote(outside.Path()),
    };
    for (const auto& store : stores) {
        SCOPED_TRACE(store.what);
        CTempDir dir;
        store.make(dir.Path());
        const auto before = Snapshot(dir.Path());
        for (const std::string& command : commands) {
            const CommandResult r = RunCommand(ShellQuote(CliPath()) + " --store " + ShellQuote(dir.Path()) + " " +
                                               command);
            // It ran (found something or nothing, or a backup of nothing refused).
            EXPECT_NE(r.status, 2) << command << ": " << r.err;
            const auto after = Snapshot(dir.Path());
            EXPECT_TRUE(before == after) << command << ":" << Describe(before, after);
        }
    }
}

TEST(ReadOnlyCommands, StillSeeWhatTheStoreHolds)
{
    // Read without writing back, the settings' defaults still apply, and a
    // reminder still links to its note.
    CTempDir dir;
    MakeFullStore(dir.Path());
    const std::string cli = ShellQuote(CliPath()) + " --store " + ShellQuote(dir.Path()) + " ";
    CommandResult r = RunCommand(cli + "list --json --tab Work");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"alarmActive\":1,\"collapsed\":0,\"deleted\":0,\"editable\":1,\"fileName\":\"1214800000.htm\""),
              std::string::npos)
        << r.out;
    r = RunCommand(cli + "search bread");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1214567890"), std::string::npos) << r.out;
    // The empty folder reads as a store without notes, and nothing is made.
    CTempDir empty;
    r = RunCommand(ShellQuote(CliPath()) + " --store " + ShellQuote(empty.Path()) + " info --json");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"totalCount\":0"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(empty.Path()));
}
