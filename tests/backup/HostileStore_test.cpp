// A store whose folders were aimed elsewhere, titles that would drive the
// terminal, archives aimed into the store, and restores that did only part.
#include <gtest/gtest.h>

#include <filesystem>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestUtil.h"

namespace {

namespace fs = std::filesystem;

struct CCliStore {
    CTempDir dir;
    CCliStore() { CopyFixture("basic", dir.Path()); }
    CommandResult Run(const std::string& args) const
    {
        return RunCommand(ShellQuote(CliPath()) + " --store " + ShellQuote(dir.Path()) + " " + args);
    }
};

} // namespace

TEST(HostileStore, ALinkedHtmlOrBinFolderIsRefusedAndItsTargetKept)
{
    for (const char* linked : {"html", "html/bin"}) {
        CCliStore store;
        fs::create_directories(store.dir / "html/bin"); // as the window's first start makes them
        CTempDir victim;
        WriteBytes(victim / "1_precious.doc", "the user's own");
        WriteBytes(victim / "1214000000.htm", "the user's own");
        fs::remove_all(store.dir / linked);
        fs::create_directory_symlink(victim.Path(), store.dir / linked);
        const std::string db = ReadBytes(store.dir / "Quillnote.db");
        // recover once rebuilt the database from the pages of the folder the link led to.
        for (const std::string& args : std::vector<std::string>{"purge 1214000000 --yes", "purge-files --yes", "new",
                                       "recover --yes", "backup --to " + ShellQuote(store.dir.Path() + ".zip")}) {
            CommandResult r = store.Run(args);
            EXPECT_EQ(r.status, 3) << linked << ": " << args;
            EXPECT_NE(r.err.find("is not a real folder"), std::string::npos) << r.err;
        }
        EXPECT_EQ(ReadBytes(victim / "1_precious.doc"), "the user's own") << linked;
        EXPECT_EQ(ReadBytes(victim / "1214000000.htm"), "the user's own") << linked;
        EXPECT_EQ(ReadBytes(store.dir / "Quillnote.db"), db) << linked;
        EXPECT_EQ(std::distance(fs::directory_iterator(victim.Path()), fs::directory_iterator()), 2) << linked;
        // Reading goes on.
        EXPECT_EQ(store.Run("list").status, 0);
    }
}

TEST(HostileStore, ListEscapesControlCharactersOfTitles)
{
    CTempDir dir;
    // The database as UTF-16LE: a title with ESC, BEL, a C1 CSI and plain text around them.
    const std::u16string title = u"Red\x1b[31m alert\x07 \x9b" "2J caf\u00e9";
    std::u16string line = title + u",1300000000.htm,100 ,0  ,1300000000,1300000000,0  ,0  ,1  ,00-00-00-00-00,3 ,0 \r\n";
    std::string bytes = "\xff\xfe";
    for (char16_t c : line)
        bytes += static_cast<char>(c & 0xff), bytes += static_cast<char>(c >> 8);
    WriteBytes(dir / "Quillnote.db", bytes);
    CommandResult r = RunCommand(ShellQuote(CliPath()) + " --store " + ShellQuote(dir.Path()) + " list");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1300000000  3  Red\\x1b[31m alert\\x07 \\x9b2J caf\xC3\xA9\n");
    // JSON keeps the title exactly (its own escapes make it safe).
    r = RunCommand(ShellQuote(CliPath()) + " --store " + ShellQuote(dir.Path()) + " list --json");
    EXPECT_NE(r.out.find("Red\\u001b[31m alert\\u0007"), std::string::npos) << r.out;
}

// `alarms` printed a reminder's address and sound, and `purge-files` the
// names of the files it removed, as they stood: an ESC ] 0; in one retitled
// the terminal, or worse. They are shown as `list` shows titles.
TEST(HostileStore, AlarmsAndPurgeFilesEscapeControlCharacters)
{
    CTempDir dir;
    // Files as another program left them: UTF-16LE after FF FE (every character here is ASCII).
    auto utf16 = [](std::string_view ascii) {
        std::string bytes = "\xff\xfe";
        for (char c : ascii)
            bytes += c, bytes += '\0';
        return bytes;
    };
    WriteBytes(dir / "Quillnote.db",
               utf16("Plain,1300000000.htm,100 ,0  ,1300000000,1300000000,0  ,0  ,1  ,00-00-00-00-00,3 ,1 \r\n"));
    WriteBytes(dir / "alarms.db", utf16("1300000000,1 ,5 ,1900000000,0 ,0 ,0 ,0 ,1300000000,"
                                        "Ann\x1b]0;owned\x07 <ann@example.org>,bell\x1b[2J\x9b.wav\r\n"));
    fs::create_directories(dir / "html/bin");
    WriteBytes(dir / "html/1300000000.htm", utf16("<html><body>plain</body></html>"));
    WriteBytes(dir / "html/bin/1300000000_\x1b]0;title\x07.jpg", "unused");
    const std::string cli = ShellQuote(CliPath()) + " --store " + ShellQuote(dir.Path()) + " ";
    struct Case {
        const char* args;
        std::vector<std::string> shown;
    } cases[] = {
        {"alarms", {"email \"Ann\\x1b]0;owned\\x07 <ann@example.org>\"", "sound \"bell\\x1b[2J\\x9b.wav\""}},
        {"purge-files --yes", {"1300000000_\\x1b]0;title\\x07.jpg\n"}},
    };
    for (const Case& c : cases) {
        const CommandResult r = RunCommand(cli + c.args);
        EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
        for (const std::string& text : c.shown)
            EXPECT_NE(r.out.find(text), std::string::npos) << c.args << ": " << r.out;
        EXPECT_EQ(r.out.find_first_of("\x1b\x07\x9b"), std::string::npos) << c.args << ": " << r.out;
    }
    EXPECT_FALSE(fs::exists(dir / "html/bin/1300000000_\x1b]0;title\x07.jpg")) << "the file itself went";
}

TEST(HostileStore, ABackupIntoTheStoreIsRefusedAndStalePartialArchivesGo)
{
    CCliStore store;
    ASSERT_EQ(store.Run("info").status, 0);
    const std::string db = ReadBytes(store.dir / "Quillnote.db");
    for (const std::string& target : std::vector<std::string>{"Quillnote.db", "alarms.db", "html/backup.zip", "."}) {
        CommandResult r = store.Run("backup --to " + ShellQuote(store.dir / target));
        EXPECT_EQ(r.status, 3) << target;
        EXPECT_NE(r.err.find("must not be inside the storage folder"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadBytes(store.dir / "Quillnote.db"), db);
    EXPECT_FALSE(fs::exists(store.dir / "alarms.db"));

    // A partial archive of a backup that was killed, and one of a backup at work.
    CTempDir out;
    pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const std::string stale = out / (".notes.zip." + std::to_string(dead) + ".0123456789abcdef.tmp");
    const std::string live = out / (".notes.zip." + std::to_string(getpid()) + ".0123456789abcdef.tmp");
    const std::string other = out / (".other.txt." + std::to_string(dead) + ".0123456789abcdef.tmp");
    for (const std::string& p : {stale, live, other})
        WriteBytes(p, "partial");
    CommandResult r = store.Run("backup --to " + ShellQuote(out / "notes.zip"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live)) << "its backup may still be at work";
    EXPECT_TRUE(fs::exists(other)) << "not a partial archive";
}

TEST(HostileStore, ARestoreThatRefusedSomeEntriesHasItsOwnStatus)
{
    CCliStore store;
    CTempDir tmp;
    const std::string archive = tmp / "mixed.zip";
    CommandResult made = RunCommand(
        "python3 -c 'import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
        "    z.writestr(\"html/1300000000.htm\", \"page\")\n"
        "    z.writestr(\"../escaped.txt\", \"outside\")\n' " +
        ShellQuote(archive));
    ASSERT_EQ(made.status, 0) << made.err;
    CommandResult r = store.Run("restore --yes " + ShellQuote(archive));
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("../escaped.txt"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(store.dir / "html/1300000000.htm"), "page");
    EXPECT_FALSE(fs::exists(tmp / "escaped.txt"));
}
