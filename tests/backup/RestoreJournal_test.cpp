// A restore killed while it moves files is finished at the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/TestUtil.h"

namespace {

namespace fs = std::filesystem;

std::string Cli(const std::string& store, const std::string& args)
{
    return ShellQuote(CliPath()) + " --store " + ShellQuote(store) + " " + args;
}

pid_t DeadPid()
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace

TEST(RestoreJournal, TheNextStartFinishesTheMoveAndSaysSo)
{
    CTempDir dir;
    CopyFixture("basic", dir.Path());
    fs::create_directories(dir / "html/bin"); // as the window's first start makes them
    // The state a restore killed half-way leaves: one file moved, two still staged.
    const std::string staging = dir / (".restore." + std::to_string(DeadPid()) + ".0123456789abcdef.tmp");
    fs::create_directories(staging + "/html/bin");
    WriteBytes(staging + "/html/1300000001.htm", "second page");
    WriteBytes(staging + "/html/bin/1300000001_a.jpg", "picture");
    WriteBytes(dir / "html/1300000000.htm", "first page");
    WriteBytes(dir / "Quillnote.restore", "staging=" + fs::path(staging).filename().string() +
                                              "\nhtml/1300000000.htm\nhtml/1300000001.htm\nhtml/bin/1300000001_a.jpg\n"
                                              "../outside.txt\n");
    CommandResult r = RunCommand(Cli(dir.Path(), "info"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("restore from a backup was interrupted"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 more files"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(dir / "html/1300000000.htm"), "first page");
    EXPECT_EQ(ReadBytes(dir / "html/1300000001.htm"), "second page");
    EXPECT_EQ(ReadBytes(dir / "html/bin/1300000001_a.jpg"), "picture");
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(dir / "Quillnote.restore"));
    r = RunCommand(Cli(dir.Path(), "info"));
    EXPECT_EQ(r.err, "") << "told once";
}

TEST(RestoreJournal, ARestoreKilledAtAnyMomentLeavesTheStoreOldOrNewAfterTheNextStart)
{
    // An archive whose every file differs from the store's.
    CTempDir src;
    CopyFixture("basic", src.Path());
    fs::create_directories(src / "html");
    for (int i = 0; i < 1500; ++i)
        WriteBytes(src / ("html/" + std::to_string(1300000000 + i) + ".htm"), "new " + std::to_string(i));
    CTempDir tmp;
    const std::string archive = tmp / "new.zip";
    ASSERT_EQ(RunCommand(Cli(src.Path(), "backup --to " + ShellQuote(archive))).status, 0);

    for (int delay : {20, 60, 120, 200, 300, 450, 700}) {
        CTempDir dir;
        CopyFixture("basic", dir.Path());
        fs::create_directories(dir / "html");
        for (int i = 0; i < 1500; ++i)
            WriteBytes(dir / ("html/" + std::to_string(1300000000 + i) + ".htm"), "old " + std::to_string(i));
        pid_t child = fork();
        if (child == 0) {
            execl("/bin/sh", "sh", "-c", ("exec " + Cli(dir.Path(), "restore --yes " + ShellQuote(archive)) +
                                          " >/dev/null 2>&1").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        ASSERT_EQ(RunCommand(Cli(dir.Path(), "info")).status, 0);
        int olds = 0, news = 0;
        for (int i = 0; i < 1500; ++i) {
            const std::string text = ReadBytes(dir / ("html/" + std::to_string(1300000000 + i) + ".htm"));
            olds += text.rfind("old ", 0) == 0;
            news += text.rfind("new ", 0) == 0;
        }
        EXPECT_TRUE(olds == 1500 || news == 1500) << "killed after " << delay << " ms: " << olds << " old, " << news
                                                  << " new";
        // What the killed restore staged goes with the next program that may
        // change the store (a command that only reads removes nothing).
        ASSERT_EQ(RunCommand(Cli(dir.Path(), "purge-files --yes")).status, 0);
        for (const auto& e : fs::directory_iterator(dir.Path()))
            EXPECT_NE(e.path().filename().string().rfind(".restore.", 0), 0u) << e.path();
    }
}

TEST(RestoreJournal, ARestoreAtWorkIsLeftToItsProcess)
{
    CTempDir dir;
    CopyFixture("basic", dir.Path());
    // Staged by this process, which holds the journal's lock as a restorer
    // does while it works: a reader starting meanwhile touches nothing.
    const std::string staging = dir / (".restore." + std::to_string(getpid()) + ".0123456789abcdef.tmp");
    fs::create_directories(staging + "/html");
    WriteBytes(staging + "/html/1300000001.htm", "staged");
    WriteBytes(dir / "Quillnote.restore", "staging=" + fs::path(staging).filename().string() + "\nhtml/1300000001.htm\n");
    const int journal = open((dir / "Quillnote.restore").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(journal, 0);
    ASSERT_EQ(flock(journal, LOCK_EX | LOCK_NB), 0);
    CommandResult r = RunCommand(Cli(dir.Path(), "info"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(staging + "/html/1300000001.htm"));
    EXPECT_TRUE(fs::exists(dir / "Quillnote.restore"));
    EXPECT_FALSE(fs::exists(dir / "html/1300000001.htm"));
    // A command that changes the notes does not write over a store half put in place.
    const std::string db = ReadBytes(dir / "Quillnote.db");
    r = RunCommand(Cli(dir.Path(), "new --title Fresh"));
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("a restore from a backup is putting its files in place"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadBytes(dir / "Quillnote.db") == db) << "the database was written";
    close(journal);
}

// The journal of a restore killed before a reboot named its process by
// number; once another process had that number, the journal was taken for a
// restore at work: reads said nothing of a store part old and part new,
// `new` wrote onto it, and when that process ended the journal was finished
// over the new note, which vanished. A restore at work holds its journal's
// lock; a journal whose lock is free is finished before anything is changed.
TEST(RestoreJournal, AJournalWhoseProcessNumberWasReusedIsFinishedFirst)
{
    CTempDir dir;
    CopyFixture("basic", dir.Path());
    ASSERT_EQ(RunCommand(Cli(dir.Path(), "info")).status, 0);
    const std::string before = RunCommand(Cli(dir.Path(), "list")).out;
    // Another program now runs under the number the restore had.
    const pid_t other = fork();
    if (other == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(other, 0);
    const std::string staging = dir / (".restore." + std::to_string(other) + ".0123456789abcdef.tmp");
    fs::create_directories(staging + "/html");
    fs::copy_file(dir / "Quillnote.db", staging + "/Quillnote.db");
    WriteBytes(staging + "/html/1300000001.htm", "restored page");
    WriteBytes(dir / "Quillnote.restore", "staging=" + fs::path(staging).filename().string() +
                                              "\nQuillnote.db\nhtml/1300000001.htm\n");
    // While another program holds the store, a reader says what it sees and
    // keeps what the restore needs: its journal and its staged files.
    {
        const int lock = open((dir / "Quillnote.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
        const CommandResult r = RunCommand(Cli(dir.Path(), "info"));
        close(lock);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("part from the backup and part from before"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::exists(dir / "Quillnote.restore"));
        EXPECT_TRUE(fs::exists(staging + "/Quillnote.db"));
    }
    struct Step {
        const char* args;
        const char* told; // on stderr, or empty
    } steps[] = {
        {"info", "restore from a backup was interrupted"},
        {"new --title Fresh", ""},
    };
    for (const Step& step : steps) {
        const CommandResult r = RunCommand(Cli(dir.Path(), step.args));
        EXPECT_EQ(r.status, 0) << step.args << ": " << r.err;
        if (*step.told) {
            EXPECT_NE(r.err.find(step.told), std::string::npos) << step.args << ": " << r.err;
        }
        EXPECT_FALSE(fs::exists(dir / "Quillnote.restore")) << step.args;
    }
    EXPECT_EQ(ReadBytes(dir / "html/1300000001.htm"), "restored page");
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    const CommandResult list = RunCommand(Cli(dir.Path(), "list"));
    EXPECT_NE(list.out.find("  Fresh\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(before), std::string::npos) << list.out;
}
