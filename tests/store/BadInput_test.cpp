// Damaged, hostile and oversized input: a clear outcome, no crash, nothing lost.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "tests/store/StoreTestKit.h"

namespace fs = std::filesystem;

namespace {

// What every load must leave, whatever it read.
void ExpectConsistent(const CNoteDatabase& db)
{
    int live = 0, deleted = 0;
    for (const CNoteRecord& n : db.Notes()) {
        EXPECT_FALSE(n.m_fileName.empty());
        EXPECT_EQ(n.m_fileName.find('/'), std::string::npos);
        (n.m_deleted ? deleted : live)++;
        for (int32_t id : n.m_tagIds)
            EXPECT_TRUE(id == 0 || db.Tags().Find(id) != nullptr);
    }
    EXPECT_EQ(db.TotalCount(), live);
    EXPECT_EQ(db.DeletedCount(), deleted);
}

// Loads, rewrites, loads and rewrites again: the second rewrite must repeat
// the first byte for byte (what the program wrote, it reads back the same).
void ExpectStableRewrite(CTestStore& t)
{
    ASSERT_TRUE(t.Reopen().Load());
    ExpectConsistent(*t.db);
    ASSERT_TRUE(t.db->WriteDatabase());
    const std::string first = ReadBytes(t.DbPath());
    const size_t notes = t.db->Notes().size();
    ASSERT_TRUE(t.Reopen().Load());
    ExpectConsistent(*t.db);
    EXPECT_EQ(t.db->Notes().size(), notes);
    ASSERT_TRUE(t.db->WriteDatabase());
    EXPECT_EQ(ReadBytes(t.DbPath()), first);
}

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace

TEST(BadInput, TruncatedFilesLoad)
{
    const std::string db = ReadBytes(FixturePath("basic/Quillnote.db"));
    const std::string ini = ReadBytes(FixturePath("basic/Quillnote.ini"));
    for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{101}, size_t{242}, size_t{243},
                       db.size() / 2, db.size() / 2 + 1, db.size() - 1}) {
        SCOPED_TRACE(cut);
        CTestStore t;
        WriteBytes(t.DbPath(), db.substr(0, cut));
        WriteBytes(t.IniPath(), ini.substr(0, std::min(cut, ini.size())));
        ExpectStableRewrite(t);
        EXPECT_LE(t.db->Notes().size(), 8u);
    }
}

TEST(BadInput, RandomBytesLoad)
{
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto randomBytes = [&rng](size_t n, std::string_view alphabet) {
            std::string s(n, '\0');
            for (char& c : s)
                c = alphabet.empty() ? static_cast<char>(rng() & 0xFF) : alphabet[rng() % alphabet.size()];
            return s;
        };
        CTestStore t;
        // Odd seeds: any bytes at all. Even seeds: text made of the characters
        // the formats give meaning to, so that lines and fields do form.
        const bool structured = seed % 2 == 0;
        std::string db = structured ? Utf16Bytes(randomBytes(3000, ",,,,\r\n\n-;# 0123456789abc.htm\t"))
                                    : randomBytes(rng() % 5000, {});
        std::string ini = structured ? randomBytes(3000, "[]=\r\n,;tag_count01234tab_SC abcde\xE9\xFF")
                                     : randomBytes(rng() % 5000, {});
        if (structured)
            ini = "[tags]\r\ntag_count=5\r\ntag_000=a,1\r\ntag_001=b,2\r\n[tabs]\r\n" + ini;
        WriteBytes(t.DbPath(), db);
        WriteBytes(t.IniPath(), ini);
        ExpectStableRewrite(t);
    }
}

TEST(BadInput, AOneMegabyteTitle)
{
    CTestStore t;
    std::string title;
    for (int i = 0; title.size() < (1u << 20); ++i)
        title += "Long title " + std::to_string(i) + " é中😀 ";
    WriteBytes(t.DbPath(), "\xFF\xFE" + Utf8ToUtf16Le(title + ",1.htm,100,0,1,2,0,0,0,00-00-00-00-00,3,0\r\n") +
                               Utf16Bytes("Next,2.htm,100,0,2,2,0,0,0,00-00-00-00-00,3,0\r\n").substr(2));
    ASSERT_TRUE(t.Load());
    ASSERT_EQ(t.db->Notes().size(), 2u);
    EXPECT_EQ(t.db->Notes()[0].m_title, std::string(TrimWhite(title)));
    EXPECT_EQ(t.db->Notes()[1].m_title, "Next");
    ExpectStableRewrite(t);
    EXPECT_EQ(t.db->Notes()[0].m_title, std::string(TrimWhite(title)));
}

TEST(BadInput, UnpairedSurrogatesArePreserved)
{
    CTestStore t;
    const std::vector<uint16_t> lonely[] = {{'a', 0xD800, 'b'}, {0xDC00, 'x'}, {'y', 0xDBFF, 0xDBFF, 0xDFFF}};
    std::string bytes = "\xFF\xFE";
    NoteId id = 1;
    for (const auto& units : lonely)
        bytes += Units16(units) + Utf16Bytes("," + std::to_string(id++) + ".htm,100\r\n").substr(2);
    bytes += Units16({'z', 0xD83D}); // the file ends inside a pair
    WriteBytes(t.DbPath(), bytes);
    ASSERT_TRUE(t.Load());
    ASSERT_EQ(t.db->Notes().size(), 3u);
    ASSERT_TRUE(t.db->WriteDatabase());
    const std::string written = ReadBytes(t.DbPath());
    for (const auto& units : lonely)
        EXPECT_NE(written.find(Units16(units) + Units16({' '})), std::string::npos);
    ExpectStableRewrite(t);
}

TEST(BadInput, NulCharactersInTheDatabase)
{
    CTestStore t;
    std::string bytes = "\xFF\xFE";
    bytes += Units16({'T', 0, 'i', 't', 'l', 'e', ','}) + Utf16Bytes("1.htm,100,0,1,1,0,0,0,00,3,0\r\n").substr(2);
    bytes += Units16({0, 0, 0, '\r', '\n'});
    bytes += Utf16Bytes("Second,2.htm,100,0,2,2,0,0,0,00,3,0\r\n").substr(2);
    bytes += Units16({'N', ',', '3', 0, '.', 'h', 't', 'm', ',', '7', '\r', '\n'});
    WriteBytes(t.DbPath(), bytes);
    ASSERT_TRUE(t.Load());
    ExpectConsistent(*t.db);
    ASSERT_GE(t.db->Notes().size(), 2u);
    EXPECT_EQ(t.db->Notes()[1].m_title, "Second");
    ExpectStableRewrite(t);
    EXPECT_EQ(t.db->Notes()[0].m_title, "T itle") << "a NUL in a title is stored as a blank";
    // The command line shows such notes too.
    CommandResult r = RunCommand(ShellQuote(CliPath()) + " --store " + ShellQuote(t.dir.Path()) + " list --json");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(BadInput, ASettingsFileOfTenThousandKeys)
{
    CTestStore t;
    std::string ini = "[tags]\r\ntag_count=10000\r\n";
    for (int i = 0; i < 10000; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "tag_%03d=Tag %d,%d\r\n", i, i, i + 1);
        ini += key;
    }
    WriteBytes(t.IniPath(), Utf16Bytes(ini));
    ASSERT_TRUE(t.Load());
    ASSERT_EQ(t.db->Tags().size(), 10000u);
    EXPECT_EQ(t.db->Tags().NextId(), 10001);
    EXPECT_EQ(t.db->Tags()[9999].m_name, "Tag 9999");

    // Remove every other tag and rewrite the section: the rest renumbered, nothing stale.
    for (int32_t id = 2; id <= 10000; id += 2)
        t.db->Tags().Take(id);
    ASSERT_TRUE(t.db->WriteTags());
    ASSERT_TRUE(t.Reopen().Load());
    ASSERT_EQ(t.db->Tags().size(), 5000u);
    EXPECT_EQ(t.db->Tags()[4999].m_id, 9999);
    CIniFile file(t.IniPath(), DefaultFileSystem());
    EXPECT_EQ(file.KeysOf("tags").size(), 5001u);
    EXPECT_EQ(file.GetString("tags", "tag_5000"), std::nullopt);
}

TEST(BadInput, ACountFarBeyondTheEntries)
{
    CTestStore t;
    WriteBytes(t.IniPath(), Utf16Bytes("[tags]\r\ntag_count=2147483647\r\ntag_000=Only,4\r\n"
                                       "[tabs]\r\ntab_count=-5\r\n"));
    ASSERT_TRUE(t.Load());
    EXPECT_EQ(t.db->Tags().size(), 1u);
    EXPECT_TRUE(t.db->Tabs().empty());
}

// A read error half-way through the database once left the notes read so far
// counted in the status bar of a store that showed no notes, and the next
// rewrite replaced the file with the notes that had been read. The notes carry
// a reminder: those read before the error, waiting to be pointed at it, must
// be forgotten with them.
TEST(BadInput, AReadErrorHalfWayLeavesNoNotesAndNoCounts)
{
    CTestStore t;
    t.alarms.Add(1600000000, CTestStore::kNow + 60);
    std::string lines;
    for (int i = 0; i < 2000; ++i) // several read pieces' worth
        lines += "Note " + std::to_string(i) + "," + std::to_string(1600000000 + i) + ".htm,100 ," +
                 std::to_string(i % 7 == 0) + "  ,1600000000,1600000000,0  ,0  ,1  ,00-00-00-00-00,3 ,1 \r\n";
    const std::string bytes = Utf16Bytes(lines);
    WriteBytes(t.DbPath(), bytes);
    t.fs.readFailsAfterPieces = 2;
    EXPECT_FALSE(t.Load());
    EXPECT_TRUE(t.db->Notes().empty());
    EXPECT_EQ(t.db->TotalCount(), 0);
    EXPECT_EQ(t.db->DeletedCount(), 0);
    EXPECT_EQ(ReadBytes(t.DbPath()), bytes) << "the file is left as it was";
    // Nor would a rewrite put the notes that were read in place of those that were not.
    t.db->AppendNote(MakeNote(1, "typed after the failed load"));
    EXPECT_FALSE(t.db->WriteDatabase());
    EXPECT_EQ(ReadBytes(t.DbPath()), bytes);

    t.fs.readFailsAfterPieces = -1;
    ASSERT_TRUE(t.Reopen().Load());
    EXPECT_EQ(t.db->Notes().size(), 2000u);
    for (const CNoteRecord& note : t.db->Notes())
        ASSERT_EQ(note.m_alarm, note.m_deleted ? nullptr : t.alarms.alarms[0].get()) << note.m_title;
    ExpectConsistent(*t.db);
}

TEST(BadInput, AReadOnlyStorageFolder)
{
    CTestStore t;
    t.UseFixture("basic");
    const std::string db = ReadBytes(t.DbPath()), ini = ReadBytes(t.IniPath());
    fs::create_directories(t.dir / "html/bin");
    ASSERT_EQ(::chmod(t.dir.Path().c_str(), 0555), 0);
    ASSERT_EQ(::chmod(t.DbPath().c_str(), 0444), 0);
    ASSERT_EQ(::chmod(t.IniPath().c_str(), 0444), 0);
    ASSERT_EQ(::chmod((t.dir / "html").c_str(), 0555), 0);
    if (RunningAsRoot()) // permissions stop nothing for root: refuse the writes instead
        t.fs.deniedFolder = t.dir.Path();

    ASSERT_TRUE(t.Load()) << "a database that can be read loads";
    EXPECT_EQ(t.db->Notes().size(), 8u);
    t.db->SetNoteTitle(t.db->Notes()[0], "Changed");
    t.db->Settings().SetPosX(1);
    EXPECT_FALSE(t.db->WriteDatabase());
    EXPECT_FALSE(t.db->WriteSettings());
    EXPECT_FALSE(t.db->WriteTags());
    EXPECT_EQ(t.db->CreateNote(CNoteRecord{}), nullptr);
    ASSERT_EQ(t.messages.shown.size(), 1u);
    EXPECT_EQ(t.messages.shown[0].text, "Unable to create new note file");
    EXPECT_EQ(t.db->Notes().size(), 8u);
    EXPECT_EQ(ReadBytes(t.DbPath()), db);
    EXPECT_EQ(ReadBytes(t.IniPath()), ini);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(t.dir.Path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Quillnote.db", "Quillnote.ini", "html"}));
}

TEST(BadInput, AnEmptyReadOnlyFolderCannotHoldADatabase)
{
    CTestStore t;
    ASSERT_EQ(::chmod(t.dir.Path().c_str(), 0555), 0);
    if (RunningAsRoot())
        t.fs.deniedFolder = t.dir.Path();
    EXPECT_FALSE(t.Load());
    EXPECT_TRUE(t.db->Notes().empty());
    EXPECT_FALSE(fs::exists(t.DbPath()));
}

TEST(BadInput, AFailingWriterNeverLeavesAHalfWrittenFile)
{
    // The Nth write fails; every file is then either as it was or wholly new.
    for (int failAt = 1; failAt <= 6; ++failAt) {
        SCOPED_TRACE(failAt);
        CTestStore t;
        t.UseFixture("basic");
        ASSERT_TRUE(t.Load());
        const std::string db = ReadBytes(t.DbPath()), ini = ReadBytes(t.IniPath());
        t.fs.failFrom = t.fs.TotalWrites() + failAt;

        CNoteRecord tmpl;
        tmpl.m_title = "Made while failing";
        const CNoteRecord* note = t.db->CreateNote(tmpl); // the note file, then the database
        t.db->SetNoteTitle(*t.db->FindNoteById(1214567890), "Renamed");
        const bool dbWritten = t.db->WriteDatabase();
        const bool settingsWritten = t.db->WriteSettings();
        t.db->Tags().Take(12);
        const bool tagsWritten = t.db->WriteTags();

        const std::string dbNow = ReadBytes(t.DbPath()), iniNow = ReadBytes(t.IniPath());
        if (!dbWritten && !note) {
            EXPECT_EQ(dbNow, db) << "a failed rewrite leaves the old file";
        }
        if (!tagsWritten && !settingsWritten) {
            EXPECT_EQ(iniNow, ini);
        }
        ASSERT_TRUE(t.Reopen().Load());
        ExpectConsistent(*t.db);
        EXPECT_EQ(t.db->Notes().size(), dbWritten && note ? 9u : dbNow == db ? 8u : t.db->Notes().size());
        const CNoteRecord* renamed = t.db->FindNoteById(1214567890);
        ASSERT_NE(renamed, nullptr);
        EXPECT_EQ(renamed->m_title, dbWritten ? "Renamed" : "Shopping list");
        EXPECT_EQ(t.db->Tags().Find(12) == nullptr, tagsWritten);
    }
}

TEST(BadInput, AFullDiskLeavesTheOldFileWhole)
{
    CTempDir dir;
    CopyFixture("basic", dir.Path());
    const std::string before = ReadBytes(dir / "Quillnote.db");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Files may grow to 1000 bytes: the rewrite of the 2 KB database runs out of room half-way.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CNoteDatabase db;
        db.SetFixedStorageFolder(dir.Path());
        bool loaded = db.Load();
        db.SetNoteTitle(db.Notes()[1], "Changed");
        bool written = db.WriteDatabase();
        ::_exit(loaded && !written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the rewrite reports its failure";
    EXPECT_EQ(ReadBytes(dir / "Quillnote.db"), before);
    for (const auto& e : fs::directory_iterator(dir.Path()))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}
