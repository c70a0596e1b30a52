// Scheduled reminder checks from the command line: what fell due since the
// check before fires once, across the night the clocks go back and on a full disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/TextCodec.h"
#include "reminders/AlarmSchedule.h"
#include "tests/reminders/ReminderTestKit.h"
#include "tests/support/SmallDisk.h"

namespace {

// Runs the command-line binary once, with TZ set for that process alone and a fixed --now. It
// returns the exit status and output, and each fired note id is printed on its own line.
CommandResult Check(const std::string& store, int64_t now, const char* zone = "UTC")
{
    return RunCommand(std::string("TZ=") + zone + " " + ShellQuote(CliPath()) + " --store " + ShellQuote(store) +
                      " --now " + std::to_string(now) + " alarms check");
}

// Builds a store on disk: the html folder, a note database holding notes 100 and 200, and the
// given alarm lines, with both files written as UTF-16.
void MakeStore(const std::string& dir, const std::string& alarms)
{
    std::filesystem::create_directories(dir + "/html");
    WriteBytes(dir + "/Quillnote.db", Utf16Bytes(NoteLine(100, "Dentist") + NoteLine(200, "Stand-up")));
    WriteBytes(dir + "/alarms.db", Utf16Bytes(alarms));
}

} // namespace

TEST(ReminderCheckCli, ADailyReminderRingsOnceOnTheNightTheClocksGoBack)
{
    // Europe/Berlin, Sunday 27 October 2024: 03:00 summer time becomes 02:00,
    // so 02:30 comes at 00:30 and again at 01:30 UTC.
    const int64_t firstHalfPast = 1729989000, secondHalfPast = 1729992600, day = 86400;
    CTempDir dir;
    // Note 200 rings daily at 02:30 on every weekday (127) and was last handled a week before.
    MakeStore(dir.Path(), AlarmLine(200, 2, 1, 0, 0, 2, 30, 127, firstHalfPast - 7 * day));
    // Checked from the evening before, every ten minutes through the night.
    EXPECT_EQ(Check(dir.Path(), firstHalfPast - 4 * 3600, "Europe/Berlin").out, "");
    std::string night;
    // Checks run every ten minutes from 00:20 to 02:30 UTC. Both local 02:30s fall inside this
    // span, yet the output of all the runs together must be a single line.
    for (int64_t at = firstHalfPast - 600; at <= secondHalfPast + 3600; at += 600) {
        CommandResult r = Check(dir.Path(), at, "Europe/Berlin");
        EXPECT_EQ(r.status, 0) << at << r.err;
        night += r.out;
    }
    EXPECT_EQ(night, "200\n") << "one ring for the night";
    // Five minutes before Monday 02:30 local, which is secondHalfPast plus one day, nothing rings;
    // a minute after, it does.
    EXPECT_EQ(Check(dir.Path(), secondHalfPast + day - 300, "Europe/Berlin").out, "");
    EXPECT_EQ(Check(dir.Path(), secondHalfPast + day + 60, "Europe/Berlin").out, "200\n") << "02:30 of Monday";
}

TEST(ReminderCheckCli, ChecksMissedByTheSchedulerFireOnceAtTheNext)
{
    const int64_t monday = 1700467200; // Monday 20 November 2023, 08:00 UTC
    CTempDir dir;
    // Daily at 09:00 every day; yearly on 20 November 12:00 (first rung a year before).
    MakeStore(dir.Path(), AlarmLine(200, 2, 1, 0, 0, 9, 0, 127, monday - 86400) +
                              AlarmLine(100, 1, 1, monday + 4 * 3600 - 365 * 86400, 1, 0, 0, 0,
                                        monday + 4 * 3600 - 365 * 86400));
    // At 08:00 on Monday, before 09:00 and before the yearly reminder's noon, nothing fires.
    EXPECT_EQ(Check(dir.Path(), monday).out, "");
    // Three days without a check: each reminder fires once, not once a missed day.
    EXPECT_EQ(Check(dir.Path(), monday + 3 * 86400).out, "200\n100\n");
    // A minute later both reminders are handled in the file.
    EXPECT_EQ(Check(dir.Path(), monday + 3 * 86400 + 60).out, "");
    EXPECT_EQ(Check(dir.Path(), monday + 3 * 86400 + 3600).out, "200\n") << "09:00 of the fourth day";
}

TEST(ReminderCheckCli, AFullDiskFiresNothingAndSaysWhyUntilTheFileCanBeWritten)
{
    // Uses a 256k tmpfs. Where mounting is refused, the test is skipped rather than failed.
    CSmallDisk disk("256k");
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.Why();
    const std::string store = disk / "store";
    const int64_t now = 1700467200;
    MakeStore(store, AlarmLine(100, 1, 1, now + 60, 0, 0, 0, 0, now - 60));
    // The first check, a minute before the due time, fires nothing but must succeed while the disk
    // still has room.
    ASSERT_EQ(Check(store, now).status, 0);
    const std::string alarms = ReadBytes(store + "/alarms.db");
    ASSERT_TRUE(disk.FillLeaving(0));
    // Runs two rounds. The failed run records nothing, so the next run meets the same due reminder
    // and fails the same way: exit status 3 and the system's error text.
    for (int round = 0; round < 2; ++round) {
        CommandResult r = Check(store, now + 120 + round);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out, "") << "nothing is told that the file does not record";
        EXPECT_NE(r.err.find("alarm file could not be written"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        // The alarm file keeps the bytes it had before the disk filled.
        EXPECT_EQ(ReadBytes(store + "/alarms.db"), alarms);
    }
    disk.Free();
    // Once space is back the reminder fires, only once, and then stays handled.
    EXPECT_EQ(Check(store, now + 180).out, "100\n");
    EXPECT_EQ(Check(store, now + 240).out, "");
}

TEST(ReminderCheckCli, ANewNoteOnAFullDiskIsNotPrintedAndLeavesNoPage)
{
    CSmallDisk disk("2m");
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.Why();
    const std::string store = disk / "store";
    // A database of many blocks: a page fits in what is left, its rewrite does not.
    std::string lines;
    // 1500 notes with long titles make the database span many blocks.
    for (NoteId id = 1000000000; id < 1000001500; ++id)
        lines += NoteLine(id, "A note with a long enough title to fill the database", 0);
    MakeStore(store, "");
    WriteBytes(store + "/Quillnote.db", Utf16Bytes(lines));
    const std::string cli = ShellQuote(CliPath()) + " --store " + ShellQuote(store) + " ";
    // The info command must succeed first, to show that the store loads.
    ASSERT_EQ(RunCommand(cli + "info").status, 0);
    const std::string db = ReadBytes(store + "/Quillnote.db");
    ASSERT_TRUE(disk.FillLeaving(20));
    CommandResult r = RunCommand(cli + "new --title Lost");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "") << "no NoteId before the database holding it is written";
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    // The database keeps its earlier bytes, and the html folder must hold no regular file.
    EXPECT_EQ(ReadBytes(store + "/Quillnote.db"), db);
    size_t pages = 0;
    for (const auto& e : std::filesystem::directory_iterator(store + "/html"))
        pages += e.is_regular_file();
    EXPECT_EQ(pages, 0u) << "the page made for the note is taken back";
    disk.Free();
    // After space is freed, the same kind of command succeeds.
    r = RunCommand(cli + "new --title Kept");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(ReminderCheckCli, AfterRingingAtTheFirstOfTwoEqualHoursTheNextIsADayLater)
{
    CTimeZoneScope zone("Europe/Berlin");
    const int64_t firstHalfPast = 1729989000, secondHalfPast = 1729992600; // 02:30 summer time, 02:30 winter time
    // The reminder is handled at either 02:30 of that night and scheduled five seconds later, once
    // with every weekday and once with Sundays only.
    for (int64_t rang : {firstHalfPast, secondHalfPast}) {
        for (int weekdays : {127, 1 /* Sundays */}) {
            CAlarmRecord r;
            r.m_noteId = 1;
            r.m_eventType = CAlarmRecord::EventDaily;
            r.m_hour = 2;
            r.m_minute = 30;
            r.m_weekdays = static_cast<uint8_t>(weekdays);
            r.m_handledUntil = rang;
            ScheduleAlarm(r, rang + 5);
            ASSERT_FALSE(r.m_dueTimes.empty());
            // Every due time must fall after 02:30 UTC, an hour past the second local 02:30, so
            // neither repeated half hour rings again.
            for (int64_t due : r.m_dueTimes)
                EXPECT_GT(due, secondHalfPast + 3600) << "rang at " << rang << ", weekdays " << weekdays;
        }
    }
}
