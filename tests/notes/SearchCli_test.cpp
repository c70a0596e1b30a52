// quillnote-cli search end to end: the built program on a copy of the basic fixture store.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "store/NoteRecord.h"
#include "tests/support/TestUtil.h"

namespace {


// The basic store (All Notes, the Work tab with tags 12 and 7, two deleted
// notes) with text companions for four of its notes.
struct CSearchCliStore {
    CTempDir dir;
    CSearchCliStore()
    {
        CopyFixture("basic", dir.Path());
        std::filesystem::create_directories(dir / "html");
        WriteBytes(dir / "html/1214567890.txt", TextFile(u"milk, eggs\r\nBread")); // Shopping list
        WriteBytes(dir / "html/1214700000.txt", TextFile(u"bread rolls, ёлка")); // 日本語のノート, tag 12 (Work)
        WriteBytes(dir / "html/1214600000.txt", TextFile(u"ΣΟΦΊΑ")); // Crème brûlée à la française
        WriteBytes(dir / "html/1214000000.txt", TextFile(u"bread")); // Old draft, deleted
    }
    CommandResult Run(const std::string& args, const std::string& env = "") const
    {
        return RunCommand(env + ShellQuote(CliPath()) + " --store " + ShellQuote(dir.Path()) + " " + args);
    }
};

std::vector<NoteId> ListedIds(const CommandResult& r)
{
    std::vector<NoteId> ids;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        ids.push_back(nlohmann::json::parse(line).at("noteId").get<NoteId>());
    return ids;
}

TEST(SearchCli, PrintsTheHitsAsListDoesInTheSearchTabsOrder)
{
    CSearchCliStore store;
    struct Case {
        const char* args;
        std::vector<NoteId> ids;
    } cases[] = {
        // The Search tab's order is Due Date: with no reminder pending, the database's order.
        {"search --json BREAD", {1214567890, 1214700000}},
        {"search --json milk '  bread  '", {1214567890}},
        {"search --json --tab Work bread", {1214700000}},
        {"search --json crème", {1214600000}},    // the title
        {"search --json σοφία", {1214600000}},    // the text
        {"search --json 'ideas brûlée'", {1214800000}}, // the title, first word only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Without a locale too: the C library's "C" locale upper-cases ASCII only.
        for (const char* env : {"", "LC_ALL=C LANG= "}) {
            CommandResult r = store.Run(c.args, env);
            ASSERT_EQ(r.status, 0) << env << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(ListedIds(r), c.ids) << env;
        }
    }
    // Without --json, the lines of `list`.
    CommandResult r = store.Run("search ЁЛКА");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1214700000  5  日本語のノート\n");
    EXPECT_NE(store.Run("list --tab Work").out.find(r.out), std::string::npos);
}

TEST(SearchCli, ExitStatuses)
{
    CSearchCliStore store;
    struct Case {
        const char* args;
        int status;
        bool message; // one line on stderr
    } cases[] = {
        {"search nowhere", 1, false},
        {"search --tab Nope bread", 1, true},
        {"search", 2, true},
        {"search '   '", 2, true},
        {"search --tab", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        CommandResult r = store.Run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.empty() ? 0 : std::count(r.err.begin(), r.err.end(), '\n'), c.message ? 1 : 0) << r.err;
    }
}

} // namespace
