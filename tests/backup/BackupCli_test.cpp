/*
 * Runs the backup command-line tool as a child process against a sample store in a temporary
 * folder, then checks its exit status, standard output and standard error. Every run is built by
 * Cli and executed by RunCommand, and the resulting CommandResult is compared with what the case
 * expects. Faults are injected from outside the tool: a preloaded library that fails reads of a
 * named file, a symlink whose target does not exist, or a folder placed where a note page should
 * be. The last test points HOME at a fresh folder to see where a backup with no destination lands.
 */
#include <gtest/gtest.h>
#include <set>

#include "platform/TextCodec.h"
#include "tests/backup/BackupTestKit.h"

using namespace backup_test;

namespace {

// The arguments are appended unquoted, so a caller can pass several words but must quote any path
// inside them with ShellQuote itself.
std::string Cli(const std::string& store, const std::string& args)
{
    return ShellQuote(CliPath()) + " --store " + ShellQuote(store) + " " + args;
}

} // namespace

TEST(BackupCli, CommandsReportFailuresWithTheirMessageAndExitStatus)
{
    CTempDir tmp;
    const std::string store = tmp / "store";
    WriteSampleStore(store);
    // A file that has a .zip name but is not an archive, used by the corrupt-restore case.
    WriteFile(tmp / "text.zip", "not an archive");
    // The cases run in order and share one store: the plain restore needs a.zip from the first
    // case. Status 0 is success, 1 is a note id not in the bin (even a live one), 2 is a missing
    // --yes, and 3 is a backup or restore that failed. An empty out or err matches anything.
    const struct {
        std::string args;
        int status;
        std::string out; // start of stdout
        std::string err; // found in stderr
    } cases[] = {
        {"backup --to " + ShellQuote(tmp / "a.zip"), 0, tmp / "a.zip\n", ""},
        {"backup --to " + ShellQuote(tmp / "missing/a.zip"), 3, "",
         "Backup failed, unable to open zip file\nError, unable to open file [" + (tmp / "missing/a.zip") + "]\n\n" +
             (tmp / "missing") + ": No such file or directory\n"},
        {"restore " + ShellQuote(tmp / "a.zip"), 2, "", "add --yes"},
        {"restore " + ShellQuote(tmp / "text.zip") + " --yes", 3, "",
         "Unable to open backup file\n\nZip file may be corrupt\n"},
        {"restore " + ShellQuote(tmp / "a.zip") + " --yes", 0, "Restore completed successfully!\n", ""},
        {"undelete 42", 1, "", "no deleted note with NoteId 42"},
        {"undelete 1214567890", 1, "", "no deleted note with NoteId 1214567890"}, // a live note
        {"purge 1214567891", 2, "", "add --yes"},
        {"purge 42 --yes", 1, "", "no deleted note with NoteId 42"},
        {"recover", 2, "", "add --yes"},
        {"purge-files", 2, "", "add --yes"},
    };
    for (const auto& c : cases) {
        CommandResult r = RunCommand(Cli(store, c.args));
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        // A prefix check: a trailing timestamp or extra lines after the expected text do not fail
        // the case.
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
}

TEST(BackupCli, BinCommandsChangeTheStore)
{
    CTempDir tmp;
    const std::string store = tmp / "store";
    WriteSampleStore(store);
    // The file starts with a live note's id, but no page links it.
    WriteFile(store + "/html/bin/1214567890_unused.jpg", "x");

    CommandResult files = RunCommand(Cli(store, "purge-files --yes"));
    EXPECT_EQ(files.status, 0) << files.err;
    // Note 1214567891 is deleted, so the picture only it shows goes as well.
    std::set<std::string> removed;
    // Splits stdout at each newline into a set, so the order of removal does not matter; a last
    // line with no newline is not counted.
    for (size_t pos = 0, nl; (nl = files.out.find('\n', pos)) != std::string::npos; pos = nl + 1)
        removed.insert(files.out.substr(pos, nl - pos));
    EXPECT_EQ(removed, (std::set<std::string>{"1214567890_unused.jpg", "1214567891_caf\xC3\xA9.png"}));
    // The thumbnail is linked by the live note's page, so it stays.
    EXPECT_TRUE(fs::exists(store + "/html/bin/1214567890_thm_my photo.jpg"));

    EXPECT_EQ(RunCommand(Cli(store, "undelete 1214567891")).status, 0);
    // Each line of list is the id, a number and the title, in the store's order.
    EXPECT_EQ(RunCommand(Cli(store, "list")).out, "1214567890  3  Shopping list\n1214567891  3  Old idea\n");

    CommandResult recovered = RunCommand(Cli(store, "recover --yes"));
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    // recover prints how many notes it brought back; afterwards the titles are replaced by
    // numbered "Recovered Note" titles.
    EXPECT_EQ(recovered.out, "2\n");
    EXPECT_EQ(RunCommand(Cli(store, "list")).out,
              "1214567891  3  Recovered Note: 1\n1214567890  3  Recovered Note: 2\n");
}

// Restore and recover are what a user turns to when the note database cannot
// be read; both once reported their success with the failure status of that
// first load.
TEST(BackupCli, RestoreAndRecoverMendAStoreWhoseDatabaseCouldNotBeRead)
{
    CTempDir tmp;
    const std::string store = tmp / "store";
    WriteSampleStore(store);
    ASSERT_EQ(RunCommand(Cli(store, "backup --to " + ShellQuote(tmp / "a.zip"))).status, 0);
    const std::string db = store + "/Quillnote.db";
    // Each command gets its own broken database: the file is replaced by a symlink into a folder
    // that does not exist, so the name is present but cannot be opened.
    for (const char* command : {"restore ARCHIVE --yes", "recover --yes"}) {
        std::filesystem::remove(db);
        std::filesystem::create_symlink(tmp / "nowhere/Quillnote.db", db); // there, but unreadable
        std::string args = command;
        // Only restore carries the ARCHIVE placeholder; for recover, ReplaceAll finds nothing and
        // leaves the arguments unchanged.
        ReplaceAll(args, "ARCHIVE", ShellQuote(tmp / "a.zip"));
        CommandResult r = RunCommand(Cli(store, args));
        EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
        // A later list that exits 0 shows that the command left a database that loads.
        EXPECT_EQ(RunCommand(Cli(store, "list")).status, 0) << command << ": the store loads again";
    }
}

// A read error part-way through a file once left the start of it in the
// archive as a whole entry, and a restore of that archive cut the file short.
TEST(BackupCli, AReadErrorPartWayThroughAFileFailsTheBackup)
{
    CTempDir tmp;
    const std::string store = tmp / "store";
    WriteSampleStore(store);
    // 3 << 20 is 3145728 bytes, far more than one read takes.
    WriteFile(store + "/html/bin/1214567890_big.bmp", std::string(3 << 20, 'b')); // several reads
    ASSERT_EQ(RunCommand(Cli(store, "backup --to " + ShellQuote(tmp / "a.zip"))).status, 0);
    const std::string before = ReadBytes(tmp / "a.zip");

    // The preloaded library is steered by the QN_FAIL_READ_ variables. Setting
    // verify_asan_link_order=0 lets it load ahead of the AddressSanitizer runtime in a sanitized
    // build.
    CommandResult r = RunCommand("QN_FAIL_READ_NAME=/html/bin/1214567890_big.bmp QN_FAIL_READ_AFTER=1 "
                                 "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" +
                                 ShellQuote(QN_READ_FAULT_LIBRARY) + " " +
                                 Cli(store, "backup --to " + ShellQuote(tmp / "a.zip")));
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("Backup failed, unable to write zip file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("unable to read html/bin/1214567890_big.bmp"), std::string::npos) << r.err;
    // The failed backup targets the same path, so the archive written at the start must still be
    // there byte for byte.
    EXPECT_EQ(ReadBytes(tmp / "a.zip"), before) << "the older archive stays whole";
    // No temporary file with ".tmp" in its name is left beside the archive.
    for (const auto& entry : std::filesystem::directory_iterator(tmp.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A live note's page that could not be read was taken as naming no file:
// `purge-files --yes` deleted its pictures and succeeded.
TEST(BackupCli, APurgeThatCannotReadALivePageDeletesNothingAndSaysWhich)
{
    // The leading slash lets store + page form the full path.
    const std::string page = "/html/1214567890.htm";
    const struct {
        const char* what;
        bool folder;             // a folder in the page's place; else a read error part-way (an injected EIO)
        const char* reason;
    } faults[] = {
        {"a folder in its place", true, "Is a directory"},
        {"a read error", false, "Input/output error"},
    };
    // Each of the two commands meets each fault in a fresh store.
    for (const char* command : {"purge-files --yes", "purge 1214567891 --yes"}) {
        for (const auto& fault : faults) {
            SCOPED_TRACE(std::string(command) + ", " + fault.what);
            CTempDir tmp;
            const std::string store = tmp / "store";
            WriteSampleStore(store);
            WriteFile(store + "/html/bin/1214567890_unused.jpg", "x");
            std::string prefix;
            if (fault.folder) {
                fs::remove(store + page);
                fs::create_directories(store + page + "/inside");
            } else {
                prefix = "QN_FAIL_READ_NAME=" + page + " QN_FAIL_READ_AFTER=0 ASAN_OPTIONS=verify_asan_link_order=0 "
                         "LD_PRELOAD=" + ShellQuote(QN_READ_FAULT_LIBRARY) + " ";
            }
            // The notes' files and the database; loading rewrites the settings.
            const auto before = Snapshot(store + "/html");
            const std::string database = ReadBytes(store + "/Quillnote.db");
            CommandResult r = RunCommand(prefix + Cli(store, command));
            // Status 3 with empty stdout; stderr must name the full page path followed by the
            // system's reason and a newline.
            EXPECT_EQ(r.status, 3) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("unable to read " + store + page + ": " + fault.reason + "\n"), std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("nothing was deleted"), std::string::npos) << r.err;
            // The html folder and the database are compared whole, so no picture and no page may
            // go.
            EXPECT_TRUE(Snapshot(store + "/html") == before) << "nothing deleted";
            EXPECT_EQ(ReadBytes(store + "/Quillnote.db"), database);
        }
    }
}

// On an account without a desktop folder, `backup` failed with "unable to
// open zip file" and no reason.
TEST(BackupCli, TheDefaultBackupGoesWhereTheAccountHasAFolder)
{
    const struct {
        const char* what;
        std::vector<std::string> folders; // made under HOME
        // Case "neither" expects HOME itself.
        std::string where;                // under HOME
    } cases[] = {
        {"a desktop", {"Desktop", "Documents"}, "/Desktop/"},
        {"no desktop", {"Documents"}, "/Documents/"},
        {"neither", {}, "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir tmp;
        const std::string store = tmp / "store";
        WriteSampleStore(store);
        const std::string home = tmp / "home";
        for (const std::string& folder : c.folders)
            fs::create_directories(home + "/" + folder);
        // Makes HOME even when the case lists no folders.
        fs::create_directories(home);
        // XDG_CONFIG_HOME points at a folder that is never created, so no user-dirs.dirs is found
        // and only the folders under HOME decide the destination.
        CommandResult r = RunCommand("HOME=" + ShellQuote(home) + " XDG_CONFIG_HOME=" + ShellQuote(home + "/.config") +
                                     " " + Cli(store, "backup"));
        EXPECT_EQ(r.status, 0) << r.err;
        // rfind from position 0 is a prefix test on the printed path.
        EXPECT_EQ(r.out.rfind(home + c.where + "Quillnote_", 0), 0u) << r.out;
        ASSERT_FALSE(r.out.empty());
        EXPECT_TRUE(fs::is_regular_file(r.out.substr(0, r.out.size() - 1))) << r.out;
    }
}
