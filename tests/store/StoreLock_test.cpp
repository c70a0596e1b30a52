// One writer at a time: real quillnote-cli processes racing on one store,
// and a lock held by another process (the window, another command).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <unistd.h>

#include "platform/StoreLock.h"
#include "tests/store/StoreTestKit.h"

namespace {

namespace fs = std::filesystem;

// A temporary copy of the basic fixture, with helpers that run the command-line program against
// it.
struct CLockStore {
    CTempDir dir;
    CLockStore()
    {
        CopyFixture("basic", dir.Path());
        fs::create_directories(dir / "html/bin"); // as the window's first start makes them
    }
    std::string Cli(const std::string& args) const
    {
        // Only the program path and the store folder are quoted; args are passed as they stand, so
        // the shell splits them into words.
        return ShellQuote(CliPath()) + " --store " + ShellQuote(dir.Path()) + " " + args;
    }
    CommandResult Run(const std::string& args) const { return RunCommand(Cli(args)); }
    std::set<NoteId> ListedIds(const std::string& which = "") const
    {
        std::set<NoteId> ids;
        // list --json prints one JSON object per line, and each line's noteId is collected.
        std::istringstream in(Run("list --json " + which).out);
        for (std::string line; std::getline(in, line);)
            ids.insert(nlohmann::json::parse(line).at("noteId").get<NoteId>());
        return ids;
    }
    std::set<std::string> Pages() const
    {
        std::set<std::string> names;
        // Only regular files directly in html count, so the bin folder is left out.
        for (const auto& e : fs::directory_iterator(dir / "html"))
            if (e.is_regular_file())
                names.insert(e.path().filename().string());
        return names;
    }
};

} // namespace

TEST(StoreLock, TwentyWritersAtOnceLoseNothing)
{
    CLockStore store;
    const std::set<NoteId> before = store.ListedIds();
    const std::set<std::string> pagesBefore = store.Pages();
    // Twenty notes and an undelete, started together; each prints its status
    // after what it printed, so that a loser's silence can be checked.
    std::string script;
    for (int i = 0; i < 20; ++i)
        script += "( " + store.Cli("--wait 60 new --title n" + std::to_string(i)) + "; echo \"rc $?\" ) > " +
                  ShellQuote(store.dir / ("out" + std::to_string(i))) + " 2>&1 &\n";
    script += "( " + store.Cli("--wait 60 undelete 1214000000") + "; echo \"rc $?\" ) > " +
              ShellQuote(store.dir / "outu") + " 2>&1 &\nwait\n";
    // The script's final wait makes it end only after every background command has finished.
    ASSERT_EQ(RunCommand(script).status, 0);

    std::set<NoteId> printed;
    for (int i = 0; i < 20; ++i) {
        std::istringstream out(ReadBytes(store.dir / ("out" + std::to_string(i))));
        std::string first, second;
        std::getline(out, first);
        std::getline(out, second);
        // The first line is the new note's identifier and the second the exit status; the
        // identifier is shown if the status is wrong.
        EXPECT_EQ(second, "rc 0") << first;
        printed.insert(std::stoll(first));
    }
    EXPECT_EQ(ReadBytes(store.dir / "outu"), "rc 0\n");
    const std::set<NoteId> after = store.ListedIds();
    EXPECT_EQ(printed.size(), 20u);
    for (NoteId id : printed)
        EXPECT_TRUE(after.count(id)) << id << " was printed but is not in the database";
    EXPECT_TRUE(after.count(1214000000)) << "the undelete was undone";
    // Twenty new notes plus the one undeleted note.
    EXPECT_EQ(after.size(), before.size() + 21);
    // No orphan page: every new page belongs to a listed note.
    std::set<std::string> pages = store.Pages();
    for (const std::string& name : pagesBefore)
        pages.erase(name);
    EXPECT_EQ(pages.size(), 20u);
    for (const std::string& name : pages)
        EXPECT_TRUE(printed.count(std::stoll(name))) << name;
}

TEST(StoreLock, AChangeWaitsForTheHolderAndNamesIt)
{
    CLockStore store;
    const std::string db = ReadBytes(store.dir / "Quillnote.db");
    // The archive sits beside the temporary folder, not inside it, so it is removed by hand at the
    // end.
    const std::string archive = store.dir.Path() + "-backup.zip";
    // The backup is taken before any lock is held, so that restore has an archive to use.
    ASSERT_EQ(store.Run("backup --to " + ShellQuote(archive)).status, 0);
    struct Case {
        const char* program;
        std::string expected;
    };
    const std::string pid = std::to_string(::getpid());
    for (const Case& c : {Case{"Quillnote", "are open in Quillnote (process " + pid + "); close it first"},
                          Case{"quillnote-cli", "are in use by quillnote-cli (process " + pid + ")"}}) {
        // The lock is held by this process under the given program name, and goes when held leaves
        // scope at the end of each pass.
        CStoreLock held;
        ASSERT_TRUE(held.Acquire(store.dir.Path(), c.program, 0)) << held.LastFailure();
        for (const std::string& args : std::vector<std::string>{"new", "undelete 1214000000", "purge 1214000000 --yes", "purge-files --yes",
                                       "recover --yes", "alarms check", "restore --yes " + ShellQuote(archive)}) {
            // Each writing command waits 0.2 and must then exit with status 3, print nothing on
            // stdout, and name the holder and this process's id on stderr.
            CommandResult r = store.Run("--wait 0.2 " + args);
            EXPECT_EQ(r.status, 3) << args;
            EXPECT_EQ(r.out, "") << args;
            EXPECT_NE(r.err.find(c.expected), std::string::npos) << args << ": " << r.err;
            EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << args << ": " << r.err;
        }
        // Readers need no lock: the files they read are replaced whole.
        EXPECT_EQ(store.Run("list").status, 0);
        EXPECT_EQ(store.Run("info").status, 0);
        // The database is byte for byte as it was before, for either holder name.
        EXPECT_EQ(ReadBytes(store.dir / "Quillnote.db"), db) << c.program;
    }
    // Given up, the lock goes to the next writer.
    EXPECT_EQ(store.Run("--wait 0 new").status, 0);
    fs::remove(archive);
}

TEST(StoreLock, ALockFileThatIsALinkIsRefused)
{
    CLockStore store;
    CTempDir elsewhere;
    WriteBytes(elsewhere / "precious", "mine");
    // The lock file's name in the store is made a link to a file elsewhere.
    fs::create_symlink(elsewhere / "precious", store.dir / CStoreLock::kFileName);
    CommandResult r = store.Run("new");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
    // The link's target keeps its content.
    EXPECT_EQ(ReadBytes(elsewhere / "precious"), "mine");
}

TEST(StoreLock, OneProcessTakesItOnceAndGivesItUp)
{
    CTempDir dir;
    CStoreLock a, b;
    // The store folder does not exist beforehand, yet Acquire succeeds.
    ASSERT_TRUE(a.Acquire(dir / "new/store", "first", 0)) << a.LastFailure();
    EXPECT_TRUE(a.Acquire(dir / "new/store", "first", 0)) << "taken again by its holder";
    // A second lock object fails and reports the program that holds the lock.
    EXPECT_FALSE(b.Acquire(dir / "new/store", "second", 50));
    EXPECT_EQ(b.HolderProgram(), "first");
    a.Release();
    // After Release, the other object takes the lock at once.
    EXPECT_TRUE(b.Acquire(dir / "new/store", "second", 0)) << b.LastFailure();
}
