// quillnote-cli end to end: the built program on a copy of a fixture store.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/TextCodec.h"
#include "tests/store/StoreTestKit.h"

namespace {

// A fixture store in a temporary folder and a way to run the program on it.
struct CCliStore {
    CTempDir dir;
    explicit CCliStore(const char* fixture = "basic")
    {
        if (fixture)
            CopyFixture(fixture, dir.Path());
    }
    CommandResult Run(const std::string& args) const
    {
        return RunCommand(ShellQuote(CliPath()) + " --store " + ShellQuote(dir.Path()) + " " + args);
    }
};

std::vector<nlohmann::json> JsonLines(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::vector<NoteId> ListedIds(const CommandResult& r)
{
    std::vector<NoteId> ids;
    for (const nlohmann::json& j : JsonLines(r.out))
        ids.push_back(j.at("noteId").get<NoteId>());
    return ids;
}

size_t LineCount(const std::string& s)
{
    return static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
}

} // namespace

TEST(Cli, InfoShowsTheFolderFilesAndCounters)
{
    CCliStore store;
    CommandResult r = store.Run("info --json");
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("storageFolder"), store.dir.Path());
    EXPECT_EQ(j.at("databasePath"), store.dir / "Quillnote.db");
    EXPECT_EQ(j.at("settingsPath"), store.dir / "Quillnote.ini");
    EXPECT_EQ(j.at("totalCount"), 6);
    EXPECT_EQ(j.at("deletedCount"), 2);
    EXPECT_EQ(j.at("nextTagId"), 13);

    r = store.Run("info");
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(store.dir.Path()), std::string::npos);
    EXPECT_NE(r.out.find("next tag id: 13"), std::string::npos);
    // A command that only reads takes no copy: those belong to the window's
    // start and to the commands that change the notes.
    EXPECT_FALSE(std::filesystem::exists(store.dir / "Quillnote.db.sav"));
    ASSERT_EQ(store.Run("purge-files --yes").status, 0);
    EXPECT_EQ(ReadBytes(store.dir / "Quillnote.db.sav"), ReadBytes(FixturePath("basic/Quillnote.db")));
}

TEST(Cli, ListsTheNotesOfEachTabInItsOrder)
{
    CCliStore store;
    struct Case {
        const char* args;
        std::vector<NoteId> ids;
    } cases[] = {
        {"list --json", {1215100000, 1214900000, 1214800000, 1214700000, 1214600000, 1214567890}}, // sort 5
        {"list --all --sort 6 --json", {1214567890, 1214600000, 1214700000, 1214800000, 1214900000, 1215100000}},
        {"list --sort 1 --json", {1214600000, 1214800000, 1214567890, 1215100000, 1214900000, 1214700000}},
        {"list --deleted --json", {1214000000, 1215000000}},
        {"list --tab Work --json", {1214800000, 1214600000, 1214700000}}, // the tab's own order: 3
        {"list --tab Work --sort 0 --json", {1214600000, 1214700000, 1214800000}},
        {"list --search --json", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        CommandResult r = store.Run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ListedIds(r), c.ids);
    }
}

TEST(Cli, ListJsonHasExactlyTheThirteenKeys)
{
    CCliStore store;
    CommandResult r = store.Run("list --all --json");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<nlohmann::json> notes = JsonLines(r.out);
    ASSERT_EQ(notes.size(), 6u);
    const std::vector<std::string> keys = {"noteId",   "title",    "fileName", "height",      "deleted",
                                           "modified", "reserved", "collapsed", "editable",   "tagIds",
                                           "priority", "hasAlarm", "alarmActive"};
    for (const nlohmann::json& n : notes) {
        ASSERT_EQ(n.size(), keys.size()) << n.dump();
        for (const std::string& key : keys) {
            ASSERT_TRUE(n.contains(key)) << key;
            if (key == "title" || key == "fileName")
                EXPECT_TRUE(n[key].is_string()) << key;
            else if (key == "tagIds")
                EXPECT_TRUE(n[key].is_array() && n[key].size() == 5u);
            else
                EXPECT_TRUE(n[key].is_number()) << key;
        }
    }
    const nlohmann::json& creme = notes[4];
    EXPECT_EQ(creme.at("title"), "Crème brûlée à la française");
    EXPECT_EQ(creme.at("fileName"), "1214600000.htm");
    EXPECT_EQ(creme.at("height"), 200);
    EXPECT_EQ(creme.at("modified"), 1214600500);
    EXPECT_EQ(creme.at("reserved"), 1);
    EXPECT_EQ(creme.at("collapsed"), 1);
    EXPECT_EQ(creme.at("editable"), 0);
    EXPECT_EQ(creme.at("tagIds"), nlohmann::json({3, 7, 0, 0, 0}));
    EXPECT_EQ(creme.at("priority"), 1);
    EXPECT_EQ(notes[2].at("title"), "Ideas 😀 𝄞");
    EXPECT_EQ(notes[2].at("hasAlarm"), 1);
    EXPECT_EQ(notes[2].at("alarmActive"), 0);
}

TEST(Cli, NewPrintsTheNoteIdAloneAndFollowsTheClock)
{
    CCliStore store;
    CommandResult r = store.Run("--now 1700000000 new --title 'Hello, world' --tab Work");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1700000000\n");
    EXPECT_EQ(r.err, "");
    r = store.Run("--now 1700000000 new");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1700000001\n");

    std::vector<nlohmann::json> notes = JsonLines(store.Run("list --sort 0 --json").out);
    ASSERT_EQ(notes.size(), 8u);
    EXPECT_EQ(notes[0].at("noteId"), 1700000001);
    EXPECT_EQ(notes[0].at("title"), "New Note");
    EXPECT_EQ(notes[0].at("height"), 160) << "the note height setting";
    EXPECT_EQ(notes[0].at("tagIds"), nlohmann::json({0, 0, 0, 0, 0}));
    EXPECT_EQ(notes[0].at("editable"), 1);
    EXPECT_EQ(notes[0].at("priority"), 3);
    EXPECT_EQ(notes[0].at("modified"), 1700000001);
    EXPECT_EQ(notes[1].at("title"), "Hello\u201A world") << "the comma is stored as its look-alike";
    EXPECT_EQ(notes[1].at("tagIds"), nlohmann::json({12, 7, 0, 0, 0}));
    EXPECT_EQ(ReadBytes(store.dir / "html/1700000000.htm").substr(0, 2), "\xFF\xFE");

    // Without --now the real clock names the note.
    CCliStore fresh(nullptr);
    const int64_t before = std::time(nullptr);
    r = fresh.Run("new");
    const int64_t after = std::time(nullptr);
    ASSERT_EQ(r.status, 0) << r.err;
    const int64_t id = std::stoll(r.out);
    EXPECT_GE(id, before);
    EXPECT_LE(id, after);
}

TEST(Cli, TagsAndTabsAsJson)
{
    CCliStore store;
    CommandResult r = store.Run("tags --json");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<nlohmann::json> tags = JsonLines(r.out);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[1], nlohmann::json({{"id", 7}, {"name", "Ideas"}}));

    r = store.Run("tabs --json");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<nlohmann::json> tabs = JsonLines(r.out);
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].at("name"), "Work");
    EXPECT_EQ(tabs[0].at("currentNoteId"), 1214567890);
    EXPECT_EQ(tabs[0].at("sortOrder"), 3);
    EXPECT_EQ(tabs[0].at("tagIds"), nlohmann::json({12, 7, 0, 0, 0}));
}

TEST(Cli, ExitStatusesAndOneLineOnStderr)
{
    CCliStore store;
    struct Case {
        const char* args;
        int status;
    } cases[] = {
        {"list --tab Nope", 1},
        {"new --tab Nope", 1},
        {"", 2},
        {"frobnicate", 2},
        {"list --sort 9", 2},
        {"list --all --deleted", 2},
        {"list --bogus", 2},
        {"--now soon list", 2},
        {"info extra", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        CommandResult r = store.Run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(LineCount(r.err), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("quillnote-cli: ", 0), 0u) << r.err;
    }
    // Nothing was created by the failed "new".
    EXPECT_EQ(ListedIds(store.Run("list --json")).size(), 6u);
}

// A store whose note database can be neither opened nor created used to list
// nothing and exit 0, as if the store were merely empty.
TEST(Cli, AStoreThatCannotBeLoadedIsAFailure)
{
    CTempDir dir;
    WriteBytes(dir / "not-a-folder", "x");
    for (const char* command : {"info", "list", "tags"}) {
        CommandResult r = RunCommand(ShellQuote(CliPath()) + " --store " + ShellQuote(dir / "not-a-folder") + " " + command);
        EXPECT_EQ(r.status, 3) << command;
        // The file and the system's reason, on one line.
        EXPECT_NE(r.err.find("not-a-folder/Quillnote.db: Not a directory\n"), std::string::npos) << r.err;
    }
}

// With a note database that could not be read, the commands that change the
// store once went on with what was read: `new` replaced the unreadable file by
// a database of one note, `purge-files` took every picture for unused, and
// `alarms check` used up reminders whose notes it could not see.
TEST(Cli, NothingChangesAStoreWhoseDatabaseCouldNotBeRead)
{
    namespace fs = std::filesystem;
    CCliStore s;
    const std::string db = s.dir / "Quillnote.db";
    fs::rename(db, s.dir / "saved.db");
    fs::create_directory(db); // there, but unreadable as a file
    fs::create_directories(s.dir / "html/bin");
    WriteBytes(s.dir / "html/bin/picture_1.png", "png");
    // A one-time reminder that fell due while the program was closed.
    const std::string alarms = Utf16Bytes("1000,1 ,1 ,1600000000,0 ,0 ,0 ,0 ,0,,alarm.wav\r\n");
    WriteBytes(s.dir / "alarms.db", alarms);
    const auto htmlBefore = std::distance(fs::directory_iterator(s.dir / "html"), fs::directory_iterator());
    for (const char* command : {"--now 1700000000 new", "purge-files --yes", "--now 1700000000 alarms check",
                                "undelete 1", "purge 1 --yes"}) {
        CommandResult r = s.Run(command);
        EXPECT_EQ(r.status, 3) << command;
        EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << command << ": " << r.err;
    }
    EXPECT_TRUE(fs::is_directory(db));
    EXPECT_TRUE(fs::exists(s.dir / "html/bin/picture_1.png"));
    EXPECT_EQ(ReadBytes(s.dir / "alarms.db"), alarms);
    EXPECT_EQ(std::distance(fs::directory_iterator(s.dir / "html"), fs::directory_iterator()), htmlBefore)
        << "no note file was made";
}

// A store whose database was deleted by hand: the first command made an
// empty one, and the next copied it over Quillnote.db.sav, the one file left
// with the notes' titles, tags and priorities.
TEST(Cli, ACommandNeverReplacesTheCopyOfAMissingDatabase)
{
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        bool copy;  // Quillnote.db.sav holds the notes
        bool pages; // html holds note pages
        const char* told;
    } cases[] = {
        {"the copy is there", true, false, "Quillnote.db.sav holds the notes"},
        {"only the pages are there", false, true, "holds note pages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCliStore s;
        ASSERT_EQ(s.Run("purge-files --yes").status, 0); // takes the copy, and changes nothing else here
        const std::string db = s.dir / "Quillnote.db";
        const std::string copy = ReadBytes(db + ".sav");
        ASSERT_EQ(copy, ReadBytes(db));
        fs::remove(db);
        if (!c.copy)
            fs::remove(db + ".sav");
        if (c.pages)
            WriteBytes(s.dir / "html/1214567890.htm", Utf16Bytes("<html><body>milk</body></html>"));
        for (const char* command : {"--now 1700000000 new", "purge-files --yes", "undelete 1214000000",
                                    "purge 1214000000 --yes", "list", "info", "new"}) {
            CommandResult r = s.Run(command);
            EXPECT_EQ(r.status, 3) << command;
            EXPECT_NE(r.err.find(c.told), std::string::npos) << command << ": " << r.err;
            EXPECT_FALSE(fs::exists(db)) << command << " made a database";
            if (c.copy)
                EXPECT_EQ(ReadBytes(db + ".sav"), copy) << command;
            else
                EXPECT_FALSE(fs::exists(db + ".sav")) << command;
        }
        // The way back from the command line.
        if (c.copy) {
            fs::copy_file(db + ".sav", db);
            EXPECT_EQ(s.Run("list").status, 0);
        } else {
            CommandResult r = s.Run("recover --yes");
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "1\n");
        }
        EXPECT_TRUE(fs::exists(db));
    }
}
