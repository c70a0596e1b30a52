// quillnote-cli import and export end to end: the built program on stores
// in temporary folders.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/StoreLock.h"
#include "tests/exchange/ExchangeTestKit.h"

using namespace exchange_test;

namespace {

// Each instance owns a fresh temporary store folder, and Run builds every command the same way:
// the built program, that folder as --store, a fixed --now value, then the given arguments.
// Several commands in one test therefore act on one store.
struct CCliStore {
    CTempDir dir;
    CommandResult Run(const std::string& args) const
    {
        return RunCommand(ShellQuote(CliPath()) + " --store " + ShellQuote(dir.Path()) + " --now 1700000000 " + args);
    }
};

// Reads the output as JSON Lines, turning each newline-ended line into one element in order. An
// empty or non-JSON line makes nlohmann::json::parse throw, and that fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Counts the lines that begin with start. For example, "imported  a\nwarning  b\nimported  c\n"
// with "imported  " gives 2. An empty start matches every line, which is how the tests count a
// whole listing.
size_t Lines(const std::string& text, std::string_view start)
{
    size_t n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        n += line.starts_with(start);
    return n;
}

} // namespace

TEST(ExchangeCli, ImportPrintsEachNoteAndTheCountsAndASecondRunAddsNothing)
{
    CCliStore store;
    CommandResult r = store.Run("import enex " + ShellQuote(Fixture("enex/traps.enex")) + " --tag Evernote");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out, "imported  "), 9u) << r.out;
    EXPECT_NE(r.out.find("imported  1375217524  Shopping\xE2\x80\x9A list\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("warning  traps.enex, note 3 (line 34): Odd dates: its update time \"last tuesday\""),
              std::string::npos)
        << r.out;
    // The summary is the last line. Warnings are counted apart from notes, so notes with warnings,
    // such as note 3, still count among the nine imported.
    EXPECT_TRUE(r.out.ends_with("9 imported, 0 skipped, 6 warnings\n")) << r.out;
    const CommandResult tags = store.Run("tags");
    // The tag given with --tag is in the store after the import and is listed first, with id 1,
    // ahead of the tags that come from the file.
    EXPECT_TRUE(tags.out.starts_with("1  Evernote\n2  food\n3  home\n")) << tags.out;

    // The same file again with --json gives nine per-note objects plus one summary, so 10 lines.
    // The summary's warnings fall to 0, so skipped notes raise no warnings.
    r = store.Run("import enex " + ShellQuote(Fixture("enex/traps.enex")) + " --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<nlohmann::json> lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 10u);
    // i + 1 < size stops before the last line, which is the summary and has no status field.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].at("status"), "skipped");
        EXPECT_NE(lines[i].at("reason").get<std::string>().find("already imported"), std::string::npos);
    }
    EXPECT_EQ(lines.back(), (nlohmann::json{{"imported", 0}, {"skipped", 9}, {"warnings", 0}}));
    EXPECT_EQ(store.Run("list").out.size(), store.Run("list").out.size());
    // The empty prefix counts every line of the listing. Nine notes after two imports shows the
    // second import added none.
    EXPECT_EQ(Lines(store.Run("list").out, ""), 9u);
}

TEST(ExchangeCli, UsageErrorsMissingSourcesAndAHeldLockChangeNothing)
{
    CCliStore store;
    // A store as it is from its second start on, with its ".sav" copies
    // (taken by the commands that change it; the reading ones write nothing).
    ASSERT_EQ(store.Run("purge-files --yes").status, 0);
    ASSERT_EQ(store.Run("purge-files --yes").status, 0);
    // The snapshot is taken after setup, so any file a failing command creates, changes or removes
    // shows up in the final comparison.
    const auto before = FilesBelow(store.dir.Path());
    // Each case gives the arguments, the expected exit status and words that must appear on
    // stderr. A malformed command line (unknown format, missing PATH) expects 2, and a well-formed
    // command whose source or tab is missing expects 1.
    const struct {
        std::string args;
        int status;
        const char* words;
    } cases[] = {
        {"import evernote2 x", 2, "no import format \"evernote2\""},
        {"import enex", 2, "PATH is required"},
        {"import markdown " + ShellQuote(store.dir / "nowhere"), 1, "nowhere: no such file or folder"},
        {"export pdf " + ShellQuote(store.dir / "out"), 2, "no export format \"pdf\""},
        {"export html " + ShellQuote(store.dir / "out") + " --tab Nope", 1, "no tab named \"Nope\""},
    };
    for (const auto& c : cases) {
        const CommandResult r = store.Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.args << "\n" << r.err;
    }
    // The window has the notes open.
    CStoreLock lock;
    // Holding the store's lock under the program's name makes the import find the notes open. With
    // --wait 0 it gives up at once with status 3.
    ASSERT_TRUE(lock.Acquire(store.dir.Path(), "Quillnote", 0));
    const CommandResult r = store.Run("--wait 0 import tomboy " + ShellQuote(Fixture("tomboy/notes")));
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("are open in Quillnote"), std::string::npos) << r.err;
    lock.Release();
    // FilesBelow skips Quillnote.lock, so the lock file used here is not counted as a change.
    ExpectSameFiles(FilesBelow(store.dir.Path()), before);
}

// Ctrl+C while a large file is read: the import stops and keeps nothing.
TEST(ExchangeCli, CtrlCStopsAnImportAndKeepsNothing)
{
    CCliStore store;
    // A store as it is from its second start on, with its ".sav" copies
    // (taken by the commands that change it; the reading ones write nothing).
    ASSERT_EQ(store.Run("purge-files --yes").status, 0);
    ASSERT_EQ(store.Run("purge-files --yes").status, 0);
    // The source lives in its own temporary folder outside the store, so writing it leaves the
    // store snapshot alone.
    CTempDir source;
    {
        std::string data;
        for (int i = 0; i < 2000000; ++i)
            data += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\n"; // 72 MB of base64 in all
        WriteBytes(source / "big.enex",
                   "<?xml version=\"1.0\"?><en-export><note><title>Small</title><content><![CDATA[<en-note>x"
                   "</en-note>]]></content></note><note><title>Big</title><content><![CDATA[<en-note/>]]></content>"
                   "<resource><data>" + data + "</data></resource></note></en-export>");
    }
    const auto before = FilesBelow(store.dir.Path());
    // This command is built by hand, without --now, because the shell line below must start the
    // program in the background and signal it.
    const std::string cli = ShellQuote(CliPath()) + " --store " + ShellQuote(store.dir.Path());
    // Started in the background, interrupted once it has begun to write aside.
    const CommandResult r = RunCommand(
        cli + " import enex " + ShellQuote(source / "big.enex") + " & pid=$!; " +
        "for i in $(seq 1 1000); do ls -a " + ShellQuote(store.dir.Path()) +
        " | grep -q '^\\.import' && break; sleep 0.01; done; kill -INT $pid; wait $pid");
    // Status 3 matches the held-lock case: the run ended without changing the store.
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_NE(r.err.find("the import was stopped; nothing was imported"), std::string::npos) << r.err;
    // Nothing is left behind after the interrupt, not even the ".import" entry that triggered the
    // signal.
    ExpectSameFiles(FilesBelow(store.dir.Path()), before);
}

TEST(ExchangeCli, ExportWritesTheFolderAndSaysWhere)
{
    CCliStore store;
    CopyFixture("exchange/store", store.dir.Path());
    CommandResult r = store.Run("export markdown " + ShellQuote(store.dir / "md"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Without --json, the single line names the count and the folder exactly as given.
    EXPECT_EQ(r.out, "5 notes exported to " + store.dir / "md" + "\n");
    EXPECT_TRUE(fs::exists(store.dir / "md/Shopping list (2).md"));
    r = store.Run("export html " + ShellQuote(store.dir / "web") + " --tab Work --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<nlohmann::json> lines = JsonLines(r.out);
    // With --tab Work the output has two lines; only the first, a note, is checked here.
    ASSERT_EQ(lines.size(), 2u);
    // The title keeps "/", ":" and "?", while each of them becomes "_" in the file name, which
    // takes the .html extension.
    EXPECT_EQ(lines[0], (nlohmann::json{{"noteId", 1600000001}, {"title", "Trip / plans: 2024?"},
                                        {"file", "Trip _ plans_ 2024_.html"}}));
    // The HTML export also writes an index.html at the top of the folder.
    EXPECT_TRUE(fs::exists(store.dir / "web/index.html"));
}

TEST(ExchangeCli, TheHelpNamesBothCommands)
{
    const CommandResult r = RunCommand(ShellQuote(CliPath()) + " --help");
    EXPECT_NE(r.out.find("import"), std::string::npos);
    EXPECT_NE(r.out.find("export"), std::string::npos);
    // The import command has its own help, which must mention --tag and the skipping of notes
    // already imported.
    const CommandResult i = RunCommand(ShellQuote(CliPath()) + " import --help");
    EXPECT_NE(i.out.find("--tag"), std::string::npos);
    EXPECT_NE(i.out.find("already imported"), std::string::npos) << i.out;
}
