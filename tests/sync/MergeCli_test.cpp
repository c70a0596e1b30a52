// Two machines, one synchronised store: each changes its own copy, the
// synchronising tool keeps one side's files and leaves the other's beside
// them as conflict copies, and `merge` takes them in, losing nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>

#include "tests/support/TestUtil.h"

namespace {

namespace fs = std::filesystem;
using NoteId = long long;

// One line of the note database as the Windows program writes it (ASCII titles).
struct CLine {
    const char* title;
    NoteId id;
    long long modified;
    int deleted = 0;
    const char* tags = "00-00-00-00-00";
    int hasAlarm = 0;
};
std::string DatabaseBytes(const std::vector<CLine>& lines)
{
    std::string text;
    for (const CLine& l : lines) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%-40s,%-15s,%-4d,%-3d,%lld,%lld,%-3d,%-3d,%-3d,%s,%-2d,%-2d\r\n", l.title,
                      (std::to_string(l.id) + ".htm").c_str(), 140, l.deleted, l.id, l.modified, 0, 0, 1, l.tags, 3,
                      l.hasAlarm);
        text += buf;
    }
    return Utf16Bytes(text);
}

std::string SettingsBytes(const std::string& tags, const std::string& tabs)
{
    return Utf16Bytes("[options]\r\nfont_name=Verdana\r\n[tags]\r\n" + tags + "[tabs]\r\n" + tabs +
                      "tab_current=0\r\ndefault_tab_current_note=0\r\ndefault_tab_sort=0\r\nsearch_tab_sort=0\r\n");
}

// A one-time reminder handled until `handled`.
std::string AlarmLine(NoteId id, long long moment, long long handled)
{
    return std::to_string(id) + ",1 ,1 ," + std::to_string(moment) + ",0 ,0 ,0 ,0 ," + std::to_string(handled) +
           ",,\r\n";
}

std::string Page(const std::string& words)
{
    return Utf16Bytes("<html><body>" + words + "</body></html>");
}

constexpr NoteId kShared = 1600000001, kDoomed = 1600000002, kGoneOnB = 1600000003, kReminder = 1600000004,
                 kNewOnA = 1600005000, kNewOnB = 1600006000, kSameSecond = 1600007000;

// The store both machines started from.
void MakeBase(const std::string& dir)
{
    fs::create_directories(dir + "/html/bin");
    WriteBytes(dir + "/Quillnote.db", DatabaseBytes({{"Shared", kShared, kShared},
                                                     {"Doomed", kDoomed, kDoomed},
                                                     {"Gone on B", kGoneOnB, kGoneOnB},
                                                     {"Reminder note", kReminder, kReminder, 0, "00-00-00-00-00", 1}}));
    WriteBytes(dir + "/Quillnote.ini", SettingsBytes("tag_count=1\r\ntag_000=Work,12\r\n",
                                                     "tab_count=1\r\ntab_000=Work,C0,S0,12\r\n"));
    WriteBytes(dir + "/alarms.db", Utf16Bytes(AlarmLine(kReminder, 1900000000, 1650000000)));
    for (NoteId id : {kShared, kDoomed, kGoneOnB, kReminder})
        WriteBytes(dir + "/html/" + std::to_string(id) + ".htm", Page("base " + std::to_string(id)));
    WriteBytes(dir + "/html/bin/" + std::to_string(kShared) + "_photo.jpg", "photo");
}

// Machine A's changes (this side: its files stay in place).
void ChangeOnA(const std::string& dir)
{
    WriteBytes(dir + "/Quillnote.db",
               DatabaseBytes({{"Made on A", kSameSecond, kSameSecond},
                              {"New on A", kNewOnA, kNewOnA, 0, "13-00-00-00-00"},
                              {"Shared (A)", kShared, 1600001000},
                              {"Gone on B", kGoneOnB, kGoneOnB},
                              {"Reminder note", kReminder, 1600004000, 0, "00-00-00-00-00", 1},
                              {"Doomed", kDoomed, kDoomed, 1}}));
    WriteBytes(dir + "/Quillnote.ini", SettingsBytes("tag_count=2\r\ntag_000=Work,12\r\ntag_001=Alpha,13\r\n",
                                                     "tab_count=1\r\ntab_000=Work,C0,S0,12\r\n"));
    WriteBytes(dir + "/alarms.db", Utf16Bytes(AlarmLine(kReminder, 1900000000, 1700000000)));
    WriteBytes(dir + "/html/" + std::to_string(kShared) + ".htm",
               Page("A's words <img src=\"bin/" + std::to_string(kShared) + "_photo.jpg\">"));
    WriteBytes(dir + "/html/" + std::to_string(kNewOnA) + ".htm", Page("new on A"));
    WriteBytes(dir + "/html/" + std::to_string(kSameSecond) + ".htm", Page("made on A"));
    WriteBytes(dir + "/html/" + std::to_string(kSameSecond) + ".txt", Utf16Bytes("made on A"));
}

// Machine B's changes: the conflict copies.
struct CSideB {
    std::string db, ini, alarms, sharedPage, sameSecondPage, sameSecondText;
};
CSideB ChangesOnB()
{
    CSideB b;
    b.db = DatabaseBytes({{"Made on B", kSameSecond, kSameSecond, 0, "13-00-00-00-00"},
                          {"New on B", kNewOnB, kNewOnB, 0, "13-12-00-00-00"},
                          {"Shared (B)", kShared, 1600002000, 0, "12-00-00-00-00"},
                          {"Doomed revived", kDoomed, 1600003000},
                          {"Reminder note", kReminder, kReminder, 0, "00-00-00-00-00", 1},
                          {"Gone on B", kGoneOnB, kGoneOnB, 1}});
    b.ini = SettingsBytes("tag_count=2\r\ntag_000=Work,12\r\ntag_001=Beta,13\r\n",
                          "tab_count=2\r\ntab_000=Work,C0,S0,12\r\ntab_001=Beta,C0,S4,13\r\n");
    b.alarms = Utf16Bytes(AlarmLine(kReminder, 1950000000, 1700000500));
    b.sharedPage = Page("B's words <img src=\"bin/" + std::to_string(kShared) + "_photo.jpg\">");
    b.sameSecondPage = Page("made on B");
    b.sameSecondText = Utf16Bytes("made on B");
    return b;
}

// How each tool names the conflict copy of "STEM.EXT", the device it shows in a conflict note's title,
// and the date.
struct CTool {
    const char* name;
    std::function<std::string(const std::string& stem, const std::string& ext)> copyName;
    const char* device; // as a conflict note's title names it, or empty
    const char* when;   // as a conflict note's title dates it; empty: the copy's modification day
};
const CTool kTools[] = {
    {"Syncthing", [](const std::string& s, const std::string& e) { return s + ".sync-conflict-20240105-101112-BBBBBBB" + e; },
     "BBBBBBB", "2024-01-05 10:11"},
    {"Nextcloud", [](const std::string& s, const std::string& e) { return s + " (conflicted copy 2024-01-05 101112)" + e; },
     "", "2024-01-05 10:11"},
    {"Dropbox", [](const std::string& s, const std::string& e) { return s + " (Laptop B's conflicted copy 2024-01-05)" + e; },
     "Laptop B", "2024-01-05"},
    {"OneDrive", [](const std::string& s, const std::string& e) { return s + "-LAPTOPB" + e; }, "LAPTOPB", ""},
};

struct CNote {
    std::string title;
    int deleted = 0;
    long long modified = 0;
    std::vector<int> tags;
    int hasAlarm = 0;
};

std::map<NoteId, CNote> Notes(const std::string& cli)
{
    std::map<NoteId, CNote> notes;
    for (const char* which : {"list --json", "list --json --deleted"}) {
        std::istringstream in(RunCommand(cli + which).out);
        for (std::string line; std::getline(in, line);) {
            const nlohmann::json j = nlohmann::json::parse(line);
            CNote n{j.at("title"), j.at("deleted"), j.at("modified"), {}, j.at("hasAlarm")};
            for (int id : j.at("tagIds"))
                if (id)
                    n.tags.push_back(id);
            notes[j.at("noteId").get<NoteId>()] = n;
        }
    }
    return notes;
}

std::map<std::string, std::string> Files(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().filename() != "Quillnote.lock")
            files[fs::relative(e.path(), root).string()] = ReadBytes(e.path().string());
    return files;
}

} // namespace

TEST(MergeCli, EachToolsConflictCopiesAreMergedRecordByRecord)
{
    for (const CTool& tool : kTools) {
        SCOPED_TRACE(tool.name);
        CTempDir dir;
        MakeBase(dir.Path());
        ChangeOnA(dir.Path());
        const CSideB b = ChangesOnB();
        auto place = [&](const std::string& folder, const std::string& stem, const std::string& ext,
                         const std::string& bytes) {
            const std::string path = dir / (folder + tool.copyName(stem, ext));
            WriteBytes(path, bytes);
            // The day the copy arose, for the tool whose name gives none.
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 3));
            return path;
        };
        place("", "Quillnote", ".db", b.db);
        place("", "Quillnote", ".ini", b.ini);
        place("", "alarms", ".db", b.alarms);
        const std::string sharedCopy = place("html/", std::to_string(kShared), ".htm", b.sharedPage);
        place("html/", std::to_string(kSameSecond), ".htm", b.sameSecondPage);
        place("html/", std::to_string(kSameSecond), ".txt", b.sameSecondText);
        std::string when = tool.when;
        if (when.empty()) {
            struct stat st {};
            ASSERT_EQ(stat(sharedCopy.c_str(), &st), 0);
            char day[16];
            std::tm tm{};
            localtime_r(&st.st_mtime, &tm);
            std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
            when = day;
        }
        // The comma as the database keeps a title's: U+201A, which looks like one.
        const std::string comma = "\xE2\x80\x9A";
        const std::string from = *tool.device ? " (conflict from " + std::string(tool.device) + comma + " " + when + ")"
                                              : " (conflict" + comma + " " + when + ")";

        const std::string cli = ShellQuote(CliPath()) + " --store " + ShellQuote(dir.Path()) + " --now 1700100000 ";
        CommandResult r = RunCommand(cli + "conflicts");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6) << r.out;
        r = RunCommand(cli + "merge --json");
        ASSERT_EQ(r.status, 0) << r.err;
        const nlohmann::json report = nlohmann::json::parse(r.out);
        EXPECT_EQ(report.at("merged").size(), 6u) << r.out;

        // Record by record. The notes made of the other pages take the first free NoteIds after theirs.
        const std::map<NoteId, CNote> notes = Notes(cli);
        const NoteId sharedConflict = kShared + 4, sameSecondConflict = kSameSecond + 1;
        ASSERT_EQ(report.at("conflictNotes").size(), 2u) << r.out;
        for (const nlohmann::json& made : report.at("conflictNotes"))
            EXPECT_EQ(made.at("noteId").get<NoteId>(), made.at("from") == kShared ? sharedConflict : sameSecondConflict);
        const std::map<NoteId, CNote> expected = {
            {kShared, {"Shared (B)", 0, 1600002000, {12}}},               // changed later on B
            // A's page, kept as a note: this machine's, whose name no copy tells.
            {sharedConflict, {"Shared (A) (conflict" + comma + " " + when + ")", 0, 1600001000, {}}},
            {kDoomed, {"Doomed revived", 0, 1600003000, {}}},             // deleted on A, changed later on B
            {kGoneOnB, {"Gone on B", 1, kGoneOnB, {}}},                   // deleted on B, unchanged on A
            {kReminder, {"Reminder note", 0, 1600004000, {}, 1}},        // changed on A
            {kNewOnA, {"New on A", 0, kNewOnA, {13}}},                    // Alpha keeps 13
            {kNewOnB, {"New on B", 0, kNewOnB, {14, 12}}},                // Beta was 13 on B: now 14
            {kSameSecond, {"Made on A", 0, kSameSecond, {}}},             // the same NoteId, made on both
            {sameSecondConflict, {"Made on B" + from, 0, kSameSecond, {14}}},
        };
        EXPECT_EQ(notes.size(), expected.size());
        for (const auto& [id, want] : expected) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(notes.count(id));
            const CNote& got = notes.at(id);
            EXPECT_EQ(got.title, want.title);
            EXPECT_EQ(got.deleted, want.deleted);
            EXPECT_EQ(got.modified, want.modified);
            EXPECT_EQ(got.tags, want.tags);
            EXPECT_EQ(got.hasAlarm, want.hasAlarm);
        }
        const std::string html = dir / "html/";
        auto page = [&](NoteId id) { return ReadBytes(html + std::to_string(id) + ".htm"); };
        // The winning version keeps its own side's page; the other page went with the new note, its picture too.
        EXPECT_EQ(page(kShared), b.sharedPage);
        EXPECT_EQ(page(sharedConflict),
                  Page("A's words <img src=\"bin/" + std::to_string(sharedConflict) + "_photo.jpg\">"));
        EXPECT_EQ(ReadBytes(html + "bin/" + std::to_string(sharedConflict) + "_photo.jpg"), "photo");
        EXPECT_EQ(ReadBytes(html + "bin/" + std::to_string(kShared) + "_photo.jpg"), "photo");
        EXPECT_EQ(page(kSameSecond), Page("made on A"));
        EXPECT_EQ(page(sameSecondConflict), b.sameSecondPage);
        EXPECT_EQ(ReadBytes(html + std::to_string(sameSecondConflict) + ".txt"), b.sameSecondText);
        EXPECT_EQ(ReadBytes(html + std::to_string(kSameSecond) + ".txt"), Utf16Bytes("made on A"));

        // Tags and tabs by name; the later reminder; nothing left beside the store's files.
        r = RunCommand(cli + "tags");
        EXPECT_EQ(r.out, "12  Work\n13  Alpha\n14  Beta\n");
        r = RunCommand(cli + "tabs");
        EXPECT_EQ(r.out, "Work  sort 0  current 0  tags 12\nBeta  sort 4  current 0  tags 14\n");
        r = RunCommand(cli + "alarms --json");
        EXPECT_NE(r.out.find("\"handledUntil\":1700000500"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\"oneTime\":1950000000"), std::string::npos) << r.out;
        EXPECT_EQ(RunCommand(cli + "conflicts").status, 0);
        // Every copy is in the conflicts folder, as it was.
        const std::map<std::string, std::string> files = Files(dir.Path());
        size_t kept = 0;
        for (const auto& [path, bytes] : files)
            if (path.rfind("conflicts/", 0) == 0) {
                ++kept;
                EXPECT_TRUE(bytes == b.db || bytes == b.ini || bytes == b.alarms || bytes == b.sharedPage ||
                            bytes == b.sameSecondPage || bytes == b.sameSecondText)
                    << path;
            }
        EXPECT_EQ(kept, 6u);
        // The database is as the store writes it: the merged file read and written again is the same.
        const std::string merged = ReadBytes(dir / "Quillnote.db");
        EXPECT_EQ(merged.substr(0, 2), "\xFF\xFE");

        // A second merge changes nothing.
        r = RunCommand(cli + "merge --json");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(nlohmann::json::parse(r.out).at("storeChanged").get<bool>());
        std::map<std::string, std::string> again = Files(dir.Path());
        again.erase("Quillnote.db.sav");
        again.erase("Quillnote.ini.sav");
        std::map<std::string, std::string> before = files;
        before.erase("Quillnote.db.sav");
        before.erase("Quillnote.ini.sav");
        EXPECT_TRUE(again == before);
    }
}

// The merge was stopped (killed) after it made the other page's note and
// wrote the database, before it put the winner's page in place and moved the
// copies: merging again finishes it without making the note twice.
TEST(MergeCli, AMergeStoppedHalfWayIsFinishedWithoutAnotherNote)
{
    CTempDir dir;
    MakeBase(dir.Path());
    ChangeOnA(dir.Path());
    const CSideB b = ChangesOnB();
    const std::string cli = ShellQuote(CliPath()) + " --store " + ShellQuote(dir.Path()) + " --now 1700100000 ";
    const std::string dbCopy = dir / "Quillnote.sync-conflict-20240105-101112-BBBBBBB.db";
    const std::string pageCopy = dir / ("html/" + std::to_string(kShared) + ".sync-conflict-20240105-101112-BBBBBBB.htm");
    WriteBytes(dbCopy, b.db);
    WriteBytes(pageCopy, b.sharedPage);
    const std::string pageOfA = ReadBytes(dir / ("html/" + std::to_string(kShared) + ".htm"));
    ASSERT_EQ(RunCommand(cli + "merge").status, 0);
    const std::map<NoteId, CNote> merged = Notes(cli);
    // Back to the moment before the winner's page went in and the copies were moved.
    WriteBytes(dir / ("html/" + std::to_string(kShared) + ".htm"), pageOfA);
    WriteBytes(dbCopy, b.db);
    WriteBytes(pageCopy, b.sharedPage);
    CommandResult r = RunCommand(cli + "merge --json");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out).at("conflictNotes").size(), 1u) << r.out;
    const std::map<NoteId, CNote> again = Notes(cli);
    EXPECT_EQ(again.size(), merged.size());
    EXPECT_FALSE(again.count(kShared + 5)) << "the other page became a note twice";
    EXPECT_EQ(ReadBytes(dir / ("html/" + std::to_string(kShared) + ".htm")), b.sharedPage);
    EXPECT_FALSE(fs::exists(pageCopy));
}
