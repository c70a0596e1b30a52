// Firing: the once-a-second check, the pending list, the Search marks, the
// popup, sound and mail, and the calendar's questions.
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "tests/reminders/ReminderTestKit.h"

namespace {

// Monday 20 November 2023, 08:00 UTC.
const int64_t kMonday8 = 1700467200;
// Weekday bits for the day masks. Elsewhere 127 means every day and 1 means Sundays, so bit 0 is
// Sunday, Monday is bit 1 (2) and Wednesday is bit 3 (8).
constexpr int kMon = 2, kWed = 8;

// Decodes the saved alarm file from UTF-16 so a test can search it for a record's text, such as
// its handled time and trailing fields.
std::string AlarmFileText(const CReminderStore& s)
{
    return DecodeUtf16File(ReadBytes(s.AlarmPath()));
}

} // namespace

TEST(AlarmScheduler, AOneTimeReminderFiresOnceWithItsNotifications)
{
    // The notify argument is a bit set, as these rows trace: 1 gives a popup, 2 a sound, 4 a mail,
    // 7 all three and 0 none.
    struct Case {
        int notify;
        size_t popups, sounds, mails;
    } cases[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {4, 0, 0, 1}, {7, 1, 1, 1}};
    for (const Case& c : cases) {
        // Each case gets a fresh store, so popup, sound and mail counts from one case never carry
        // into the next.
        CReminderStore s;
        const int64_t due = kMonday8 + 120;
        s.Load(kMonday8, NoteLine(100, "Dentist"),
               AlarmLine(100, 1, c.notify, due, 0, 0, 0, 0, kMonday8, "Ann <ann@example.org>", "bell.wav"));
        ASSERT_EQ(s.Note(100).m_alarmActive, 1);
        // One second before the due time nothing fires, and the check touches no file.
        EXPECT_TRUE(s.CheckAt(due - 1).empty());
        EXPECT_EQ(s.fs.writes, 0) << "no file work while nothing is due";

        // A check a few seconds past the due time still fires the reminder.
        EXPECT_EQ(s.CheckAt(due + 3), std::vector<NoteId>{100}) << c.notify;
        EXPECT_EQ(s.scheduler->PendingReminders(), std::vector<NoteId>{100});
        EXPECT_EQ(s.Note(100).m_alarmActive, 0);
        // The handled time records the due time, kMonday8 + 120, not the check time of due + 3.
        EXPECT_EQ(s.alarms.FindAlarm(100)->m_handledUntil, due);
        // The saved record ends with the handled time, then the address, then the sound name, and
        // the line ends in CRLF.
        EXPECT_NE(AlarmFileText(s).find("," + std::to_string(due) + ",Ann <ann@example.org>,bell.wav\r\n"),
                  std::string::npos);
        ASSERT_EQ(s.notifier.popups.size(), c.popups) << c.notify;
        ASSERT_EQ(s.notifier.sounds.size(), c.sounds) << c.notify;
        ASSERT_EQ(s.mailer.mails.size(), c.mails) << c.notify;
        if (c.popups) {
            // The popup text is a fixed title, a blank line and then the note's title, and it is
            // shown for 8000 ms.
            EXPECT_EQ(s.notifier.popups[0].text, "Quillnote Reminder\r\n\r\nDentist");
            EXPECT_EQ(s.notifier.popups[0].displayMs, 8000);
            EXPECT_EQ(s.notifier.popups[0].noteId, 100);
        }
        if (c.sounds) {
            // The sound name is resolved inside the store's wav folder.
            EXPECT_EQ(s.notifier.sounds[0], s.dir / "wav/bell.wav");
        }
        if (c.mails) {
            EXPECT_EQ(s.mailer.mails[0].noteId, 100);
            EXPECT_EQ(s.mailer.mails[0].address, "Ann <ann@example.org>");
        }

        EXPECT_TRUE(s.CheckAt(due + 60).empty());
        // Reload reads the handled time back from the file, so after a restart the reminder stays
        // inactive and silent.
        s.Reload(); // the next start: handled, so it stays quiet
        EXPECT_TRUE(s.CheckAt(due + 120).empty());
        EXPECT_EQ(s.Note(100).m_alarmActive, 0);
    }
}

TEST(AlarmScheduler, AnAlarmFileThatCannotBeWrittenIsToldAndNothingFiresTwice)
{
    CReminderStore s;
    const int64_t due = kMonday8 + 120;
    s.Load(kMonday8, NoteLine(100, "Dentist") + NoteLine(200, "Later"),
           AlarmLine(100, 1, 1, due, 0, 0, 0, 0, kMonday8) + AlarmLine(200, 1, 1, due + 60, 0, 0, 0, 0, kMonday8));
    const std::string before = ReadBytes(s.AlarmPath());
    // From here every write fails, but the due reminder still fires.
    s.fs.refuseWrites = true;
    EXPECT_EQ(s.CheckAt(due), std::vector<NoteId>{100});
    // AlarmFileWritten reports the save made by the last check. Here that save failed, and the
    // failure text names the alarm file.
    EXPECT_FALSE(s.scheduler->AlarmFileWritten());
    EXPECT_EQ(s.alarms.LastFailure(), s.AlarmPath() + ": injected failure");
    // The file keeps its old bytes.
    EXPECT_EQ(ReadBytes(s.AlarmPath()), before);
    EXPECT_TRUE(s.CheckAt(due + 1).empty()) << "handled in memory";
    // The flag follows each check. With nothing fired there is no save, so it reads true again
    // even though the earlier save never happened.
    EXPECT_TRUE(s.scheduler->AlarmFileWritten()) << "a check without a firing writes nothing";

    s.fs.refuseWrites = false;
    // Once writes are allowed, the save for 200's firing also carries 100's in-memory handled time
    // to the file, as the reload then proves.
    EXPECT_EQ(s.CheckAt(due + 60), std::vector<NoteId>{200});
    EXPECT_TRUE(s.scheduler->AlarmFileWritten());
    s.Reload();
    EXPECT_TRUE(s.CheckAt(due + 61).empty()) << "both handled times reached the file";
}

TEST(AlarmScheduler, AReminderMissedWhileClosedFiresAtTheFirstCheck)
{
    CReminderStore s;
    // Both were due an hour ago. Note 100 was last handled a day before that, so it fires; note
    // 200 was handled at its due time, so it stays quiet.
    s.Load(kMonday8, NoteLine(100, "Missed") + NoteLine(200, "Handled"),
           AlarmLine(100, 1, 1, kMonday8 - 3600, 0, 0, 0, 0, kMonday8 - 86400) +
               AlarmLine(200, 1, 1, kMonday8 - 3600, 0, 0, 0, 0, kMonday8 - 3600));
    EXPECT_EQ(s.CheckAt(kMonday8), std::vector<NoteId>{100});
}

TEST(AlarmScheduler, RemindersDueInTheSameSecondFireTogetherInListOrder)
{
    CReminderStore s;
    const int64_t due = kMonday8 + 600;
    // The alarm list holds 300 before 100, so that order decides the firing order, not the note
    // id.
    s.Load(kMonday8, NoteLine(100, "First note") + NoteLine(200, "Second") + NoteLine(300, "Third"),
           AlarmLine(300, 1, 1, due, 0, 0, 0, 0, kMonday8) + AlarmLine(100, 1, 1, due, 0, 0, 0, 0, kMonday8) +
               AlarmLine(200, 1, 1, due + 1, 0, 0, 0, 0, kMonday8));
    EXPECT_EQ(s.CheckAt(due), (std::vector<NoteId>{300, 100}));
    EXPECT_EQ(s.CheckAt(due + 1), std::vector<NoteId>{200});
    // The pending list keeps growing across checks until something empties it.
    EXPECT_EQ(s.scheduler->PendingReminders(), (std::vector<NoteId>{300, 100, 200}));
    ASSERT_EQ(s.notifier.popups.size(), 3u);
    // Popups come in firing order, so the second popup belongs to note 100.
    EXPECT_EQ(s.notifier.popups[1].noteId, 100);
}

TEST(AlarmScheduler, DailyRemindersFireOnTimeAndNeverLate)
{
    // Closed over Monday 09:00: started at 09:30, it waits for next Monday.
    CReminderStore late;
    // Loaded at 09:30 with the last handling a week back. The missed 09:00 does not fire, and the
    // only due time is next Monday 09:00, kMonday8 + 3600 + 7 * 86400.
    late.Load(kMonday8 + 5400, NoteLine(100, "Stand-up"), AlarmLine(100, 2, 1, 0, 0, 9, 0, kMon, kMonday8 - 7 * 86400));
    EXPECT_TRUE(late.CheckAt(kMonday8 + 5400).empty());
    EXPECT_EQ(late.alarms.FindAlarm(100)->m_dueTimes, std::vector<int64_t>{kMonday8 + 3600 + 7 * 86400});

    // Running over 09:00 on a Monday: the Monday time moves a week on, Wednesday's stays.
    CReminderStore s;
    // There is one due time per weekday bit, in weekday order: Monday 09:00 is kMonday8 + 3600 and
    // Wednesday 09:00 is two days later.
    s.Load(kMonday8, NoteLine(100, "Stand-up"), AlarmLine(100, 2, 1, 0, 0, 9, 0, kMon | kWed, kMonday8 - 86400));
    const std::vector<int64_t> before = s.alarms.FindAlarm(100)->m_dueTimes;
    ASSERT_EQ(before, (std::vector<int64_t>{kMonday8 + 3600, kMonday8 + 3600 + 2 * 86400}));
    EXPECT_TRUE(s.CheckAt(kMonday8 + 3599).empty());
    EXPECT_EQ(s.CheckAt(kMonday8 + 3605), std::vector<NoteId>{100});
    const CAlarmRecord& r = *s.alarms.FindAlarm(100);
    // Only the slot that fired moves, a week on, and it keeps its place in the list. The display
    // time becomes the earliest time left, Wednesday.
    EXPECT_EQ(r.m_dueTimes, (std::vector<int64_t>{kMonday8 + 3600 + 7 * 86400, kMonday8 + 3600 + 2 * 86400}));
    EXPECT_EQ(r.m_displayTime, kMonday8 + 3600 + 2 * 86400);
    // The handled time is the due time, Monday 09:00, and a daily reminder stays active.
    EXPECT_EQ(r.m_handledUntil, kMonday8 + 3600);
    EXPECT_EQ(s.Note(100).m_alarmActive, 1);
    // Ten seconds later Monday's slot is already a week away, so nothing fires twice.
    EXPECT_TRUE(s.CheckAt(kMonday8 + 3610).empty());
    EXPECT_EQ(s.CheckAt(kMonday8 + 3600 + 2 * 86400), std::vector<NoteId>{100});
}

// The window sleeps until the next due time: a check before it fires
// nothing, and a check at it fires, through one-time and weekly reminders,
// one handled already and one missed while the program was closed.
TEST(AlarmScheduler, TheNextDueTimeIsWhenTheNextCheckFires)
{
    CReminderStore none;
    none.Load(kMonday8, NoteLine(100, "Plain"), "");
    // With no reminders, NextDueTime answers INT64_MAX.
    EXPECT_EQ(none.scheduler->NextDueTime(), INT64_MAX);

    CReminderStore s;
    // Note 300 was handled at its due time and never appears. Note 400 was missed, so its past due
    // time comes first.
    s.Load(kMonday8, NoteLine(100, "Stand-up") + NoteLine(200, "Call") + NoteLine(300, "Done") + NoteLine(400, "Missed"),
           AlarmLine(100, 2, 1, 0, 0, 9, 0, kMon | kWed, kMonday8 - 86400) +
               AlarmLine(200, 1, 1, kMonday8 + 600, 0, 0, 0, 0, kMonday8) +
               AlarmLine(300, 1, 1, kMonday8 - 60, 0, 0, 0, 0, kMonday8 - 60) +
               AlarmLine(400, 1, 1, kMonday8 - 30, 0, 0, 0, 0, kMonday8 - 86400));
    const std::vector<std::pair<int64_t, std::vector<NoteId>>> expected = {
        {kMonday8 - 30, {400}},
        {kMonday8 + 600, {200}},
        {kMonday8 + 3600, {100}},
        {kMonday8 + 3600 + 2 * 86400, {100}},
        {kMonday8 + 3600 + 7 * 86400, {100}},
    };
    for (const auto& [due, fired] : expected) {
        ASSERT_EQ(s.scheduler->NextDueTime(), due);
        // A past due time cannot be checked one second early. Its check runs at kMonday8, the load
        // time, instead.
        if (due > kMonday8) {
            EXPECT_TRUE(s.CheckAt(due - 1).empty()) << due;
        }
        // Each firing advances NextDueTime. Note 100's Wednesday slot (kMonday8 + 3600 + 2 days)
        // comes before its moved Monday slot (+7 days), which gives the last two entries.
        EXPECT_EQ(s.CheckAt(std::max(due, kMonday8)), fired) << due;
    }
}

TEST(AlarmScheduler, NothingAtOrBeforeTheHandledTimeFires)
{
    CReminderStore s;
    const int64_t due = kMonday8 + 600;
    // Listed because it lies ahead, but handled up to that very moment.
    s.Load(kMonday8, NoteLine(100, "Handled"), AlarmLine(100, 1, 1, due, 0, 0, 0, 0, due));
    // The due time stays listed even though it equals m_handledUntil. Only a due time strictly
    // after the handled time fires.
    ASSERT_EQ(s.alarms.FindAlarm(100)->m_dueTimes, std::vector<int64_t>{due});
    EXPECT_TRUE(s.CheckAt(due).empty());
    EXPECT_TRUE(s.CheckAt(due + 86400).empty());
    // No write happens at all, not even a day later.
    EXPECT_EQ(s.fs.writes, 0);
}

TEST(AlarmScheduler, AReminderWhoseNoteIsGoneOnlyMovesOn)
{
    CReminderStore s;
    const int64_t due = kMonday8 + 60;
    // Note 999 has no note line, yet all three notify bits are set.
    s.Load(kMonday8, NoteLine(100, "Other"), AlarmLine(999, 1, 7, due, 0, 0, 0, 0, kMonday8, "a@b.c"));
    // The reminder is still reported and its handled time saved, but nothing is shown, played or
    // mailed, and nothing is left pending.
    EXPECT_EQ(s.CheckAt(due), std::vector<NoteId>{999});
    EXPECT_EQ(s.alarms.FindAlarm(999)->m_handledUntil, due);
    EXPECT_NE(AlarmFileText(s).find(std::to_string(due) + ",a@b.c"), std::string::npos);
    EXPECT_TRUE(s.notifier.popups.empty());
    EXPECT_TRUE(s.notifier.sounds.empty());
    EXPECT_TRUE(s.mailer.mails.empty());
    EXPECT_FALSE(s.scheduler->HasPendingReminders());
}

TEST(AlarmScheduler, TheFirstFiringClearsTheSearchMarksAndTheWindowShowsThePending)
{
    CReminderStore s;
    const int64_t due = kMonday8 + 60;
    s.Load(kMonday8, NoteLine(100, "Fires") + NoteLine(200, "Found by a search") + NoteLine(300, "Fires later"),
           AlarmLine(100, 1, 0, due, 0, 0, 0, 0, kMonday8) + AlarmLine(300, 1, 0, due + 60, 0, 0, 0, 0, kMonday8));
    // With nothing pending there is nothing to mark, so it answers false.
    EXPECT_FALSE(s.scheduler->MarkPendingInSearch());
    s.db->MarkSearchHit(s.Note(200));
    s.CheckAt(due);
    // The first firing clears every search mark, including the mark on a note that has no
    // reminder.
    EXPECT_EQ(s.Note(200).m_searchHit, 0);
    EXPECT_EQ(s.Note(100).m_searchHit, 0);

    s.db->MarkSearchHit(s.Note(200)); // a search while the reminder waits to be seen
    // While the first firing is still pending, a second firing leaves the marks alone.
    s.CheckAt(due + 60);
    EXPECT_EQ(s.Note(200).m_searchHit, 1);

    // Marking the pending reminders empties the list and sets the mark on each of their notes.
    EXPECT_TRUE(s.scheduler->MarkPendingInSearch());
    EXPECT_FALSE(s.scheduler->HasPendingReminders());
    EXPECT_EQ(s.Note(100).m_searchHit, 1);
    EXPECT_EQ(s.Note(300).m_searchHit, 1);
}

TEST(AlarmScheduler, TheSoundIsAlwaysInsideTheWavFolder)
{
    // Each pair is a stored name and the file name expected from it. Only the last path part is
    // kept, with either kind of slash, and a name ending in .. keeps nothing.
    const char* names[][2] = {{"alarm.wav", "alarm.wav"}, {"../../etc/passwd", "passwd"},
                              {"..\\..\\x.wav", "x.wav"}, {"/tmp/..", ""}};
    for (const auto& n : names) {
        CReminderStore s;
        s.Load(kMonday8, NoteLine(100, "N"), AlarmLine(100, 1, 2, kMonday8 + 60, 0, 0, 0, 0, kMonday8, "", n[0]));
        s.CheckAt(kMonday8 + 60);
        ASSERT_EQ(s.notifier.sounds.size(), 1u);
        // JoinPath is used because the expected name can be empty.
        EXPECT_EQ(s.notifier.sounds[0], JoinPath(s.dir / "wav", n[1])) << n[0];
    }
}

TEST(AlarmScheduler, DayMasksAtMonthAndYearEnds)
{
    // Each row lists reminders on local dates, the month asked about and the expected mask, in
    // which bit n-1 marks day n. For example bit 0 is the 1st, bit 30 the 31st and bit 28 February
    // 29.
    struct Case {
        const char* zone;
        std::vector<std::array<int, 3>> days; // reminders, as local dates at 23:30
        int month, year;
        uint32_t mask;
    } cases[] = {
        {"UTC", {{1, 3, 2024}, {31, 3, 2024}, {15, 4, 2024}}, 3, 2024, (1u << 0) | (1u << 30)},
        {"UTC", {{31, 12, 2023}, {1, 1, 2024}}, 12, 2023, 1u << 30},
        {"UTC", {{31, 12, 2023}, {1, 1, 2024}}, 1, 2024, 1u << 0},
        {"UTC", {{29, 2, 2024}, {1, 3, 2024}}, 2, 2024, 1u << 28},
        {"Pacific/Auckland", {{31, 12, 2023}, {1, 1, 2024}}, 1, 2024, 1u << 0},
        {"Pacific/Auckland", {{31, 12, 2023}, {1, 1, 2024}}, 12, 2023, 1u << 30},
        {"UTC", {}, 1, 2024, 0},
    };
    for (const Case& c : cases) {
        // Dates are built and read in this zone, so the marks follow local dates: in Auckland, 31
        // December stays in December and 1 January in January.
        CTimeZoneScope zone(c.zone);
        CReminderStore s;
        std::string notes, alarms;
        NoteId id = 100;
        for (const auto& d : c.days) {
            notes += NoteLine(id, "N");
            // Each reminder is set for 23:30 local time, late in its day, with handled time 0.
            alarms += AlarmLine(id, 1, 1, LocalTime(d[2], d[1], d[0], 23, 30), 0, 0, 0, 0, 0);
            ++id;
        }
        // Disabled: never marks, whatever it holds.
        alarms += AlarmLine(900, 0, 1, LocalTime(c.year, c.month, 2, 9, 0), 0, 9, 0, 127, 0);
        // The store is loaded on 1 June 2023, before every reminder, so none of them is handled.
        s.Load(LocalTime(2023, 6, 1, 0, 0), notes + NoteLine(900, "Off", 0), alarms);
        EXPECT_EQ(s.scheduler->GetAlarmDayState(c.month, c.year), c.mask) << c.zone << " " << c.month << "/" << c.year;
    }

    // A daily reminder marks the day it next rings.
    CReminderStore daily;
    daily.Load(kMonday8, NoteLine(100, "D"), AlarmLine(100, 2, 1, 0, 0, 9, 0, kMon | kWed, 0));
    // Loaded on Monday at 08:00, the reminder next rings at 09:00 on Monday 20 November, which is
    // bit 19. Wednesday the 22nd is not marked.
    EXPECT_EQ(daily.scheduler->GetAlarmDayState(11, 2023), 1u << 19);
}

// Picking a day kept only the note of the last reminder found on it, so the
// Search tab hid every other reminder of that day.
TEST(AlarmScheduler, PickingADayMarksEveryNoteWithAReminderThatDay)
{
    CReminderStore s;
    const int64_t day = LocalTime(2024, 3, 15, 0, 0);
    // The store is loaded the day before, with the alarm list in the order 200, 300, 100, 400.
    s.Load(day - 86400,
           NoteLine(100, "Morning") + NoteLine(200, "Evening") + NoteLine(300, "Deleted", 1, 1) +
               NoteLine(400, "Other day") + NoteLine(500, "Searched"),
           AlarmLine(200, 1, 1, day + 20 * 3600, 0, 0, 0, 0, 0) + AlarmLine(300, 1, 1, day + 12 * 3600, 0, 0, 0, 0, 0) +
               AlarmLine(100, 1, 1, day + 8 * 3600, 0, 0, 0, 0, 0) +
               AlarmLine(400, 1, 1, day + 30 * 3600, 0, 0, 0, 0, 0));
    s.db->MarkSearchHit(s.Note(500));
    // The notes come back in list order. Note 400 at day + 30 hours falls on the 16th. Note 300's
    // reminder is on the 15th, but its note, given two extra NoteLine arguments, is neither
    // returned nor marked.
    EXPECT_EQ(s.scheduler->ShowAlarmsOnDay(15, 3, 2024), (std::vector<NoteId>{200, 100}));
    EXPECT_EQ(s.Note(100).m_searchHit, 1);
    EXPECT_EQ(s.Note(200).m_searchHit, 1);
    EXPECT_EQ(s.Note(300).m_searchHit, 0);
    EXPECT_EQ(s.Note(400).m_searchHit, 0);
    // The earlier search mark on 500 is cleared, because picking a day replaces the marks, and no
    // message appears.
    EXPECT_EQ(s.Note(500).m_searchHit, 0);
    EXPECT_TRUE(s.messages.All().empty());

    // A day without a reminder says so and leaves the marks alone.
    EXPECT_TRUE(s.scheduler->ShowAlarmsOnDay(14, 3, 2024).empty());
    EXPECT_EQ(s.Note(100).m_searchHit, 1);
    // A day without reminders brings one message that names only the month and year.
    ASSERT_EQ(s.messages.All().size(), 1u);
    EXPECT_EQ(s.messages.All()[0].text, "Unable to find alarm for 03/2024");
    EXPECT_EQ(s.messages.All()[0].caption, "Message");
}
