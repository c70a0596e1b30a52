// When reminders are due: one-time, missed, yearly and weekday reminders, in
// several time zones and across the changes of daylight saving time.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "reminders/AlarmSchedule.h"
#include "tests/reminders/ReminderTestKit.h"

namespace {

struct At {
    int year, month, day, hour, minute, second = 0;
    int64_t Moment() const { return LocalTime(year, month, day, hour, minute, second); }
};

enum Weekday { Sun = 1, Mon = 2, Tue = 4, Wed = 8, Thu = 16, Fri = 32, Sat = 64 };

struct Case {
    const char* zone;
    const char* what;
    int type;
    At oneTime;       // one-time moment
    bool yearly;
    int hour, minute; // daily
    int weekdays;
    At handled;       // handled-until; year 0 = the epoch
    At now;
    std::vector<At> due; // in the order of the record's list
};

int64_t MomentOf(const At& at)
{
    return at.year == 0 ? 0 : at.Moment();
}

void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        CTimeZoneScope zone(c.zone);
        CAlarmRecord r;
        r.m_noteId = 1;
        r.m_eventType = c.type;
        r.m_oneTime = MomentOf(c.oneTime);
        r.m_repeatYearly = c.yearly;
        r.m_hour = static_cast<uint8_t>(c.hour);
        r.m_minute = static_cast<uint8_t>(c.minute);
        r.m_weekdays = static_cast<uint8_t>(c.weekdays);
        r.m_handledUntil = MomentOf(c.handled);
        r.m_displayTime = 12345;
        r.m_dueTimes = {1, 2, 3}; // whatever was there goes
        ScheduleAlarm(r, c.now.Moment());

        std::vector<int64_t> expected;
        for (const At& at : c.due)
            expected.push_back(at.Moment());
        EXPECT_EQ(LocalTexts(r.m_dueTimes), LocalTexts(expected)) << c.zone << ": " << c.what;
        EXPECT_EQ(r.m_dueTimes, expected) << c.zone << ": " << c.what;
        int64_t display = expected.empty() ? 12345 : *std::min_element(expected.begin(), expected.end());
        EXPECT_EQ(r.m_displayTime, display) << c.zone << ": " << c.what;
    }
}

} // namespace

TEST(AlarmSchedule, OneTimeAndYearlyReminders)
{
    const At none{0, 0, 0, 0, 0};
    RunCases({
        {"UTC", "a moment still ahead", 1, {2023, 11, 20, 9, 0}, false, 0, 0, 0, {2023, 11, 14, 8, 0}, {2023, 11, 14, 8, 0},
         {{2023, 11, 20, 9, 0}}},
        {"UTC", "missed while the program was closed, never fired", 1, {2023, 11, 10, 9, 0}, false, 0, 0, 0,
         {2023, 11, 1, 8, 0}, {2023, 11, 14, 8, 0}, {{2023, 11, 10, 9, 0}}},
        {"UTC", "saved for a moment already past", 1, {2023, 11, 10, 9, 0}, false, 0, 0, 0, {2023, 11, 14, 8, 0},
         {2023, 11, 14, 8, 0}, {}},
        {"UTC", "a moment ahead but already handled still lists, and never rings", 1, {2023, 11, 20, 9, 0}, false, 0,
         0, 0, {2023, 11, 20, 9, 0}, {2023, 11, 14, 8, 0}, {{2023, 11, 20, 9, 0}}},
        {"UTC", "yearly, this year's date still ahead", 1, {2022, 12, 20, 9, 0}, true, 0, 0, 0, {2024, 3, 1, 10, 0},
         {2024, 3, 1, 10, 0}, {{2024, 12, 20, 9, 0}}},
        {"UTC", "yearly, this year's date passed", 1, {2023, 1, 15, 9, 0}, true, 0, 0, 0, {2024, 3, 1, 10, 0},
         {2024, 3, 1, 10, 0}, {{2025, 1, 15, 9, 0}}},
        {"UTC", "yearly, this year's date is now to the minute", 1, {2023, 3, 1, 10, 0}, true, 0, 0, 0,
         {2023, 3, 1, 10, 0}, {2024, 3, 1, 10, 0, 30}, {{2025, 3, 1, 10, 0}}},
        {"UTC", "yearly on 29 February, next year has none: 1 March", 1, {2024, 2, 29, 8, 0}, true, 0, 0, 0,
         {2024, 2, 29, 8, 0}, {2024, 6, 1, 12, 0}, {{2025, 3, 1, 8, 0}}},
        {"UTC", "yearly on 29 February, seen in a common year before March", 1, {2024, 2, 29, 8, 0}, true, 0, 0, 0,
         {2024, 2, 29, 8, 0}, {2025, 1, 10, 12, 0}, {{2025, 3, 1, 8, 0}}},
        {"UTC", "disabled", 0, {2030, 1, 1, 0, 0}, false, 9, 0, 127, none, {2023, 11, 14, 8, 0}, {}},
        {"Europe/Berlin", "yearly from summer time, seen in winter", 1, {2023, 7, 15, 9, 0}, true, 0, 0, 0,
         {2023, 7, 15, 9, 0}, {2024, 1, 10, 12, 0}, {{2024, 7, 15, 9, 0}}},
        {"Pacific/Auckland", "yearly on New Year's Day, local midnight", 1, {2023, 1, 1, 0, 30}, true, 0, 0, 0,
         {2023, 1, 1, 0, 30}, {2023, 12, 31, 23, 0}, {{2024, 1, 1, 0, 30}}},
    });
}

TEST(AlarmSchedule, WeekdayReminders)
{
    // 17 November 2023 is a Friday.
    RunCases({
        {"UTC", "Monday 09:00, made on Friday at 10:00", 2, {}, false, 9, 0, Mon, {2023, 11, 17, 10, 0},
         {2023, 11, 17, 10, 0}, {{2023, 11, 20, 9, 0}}},
        {"UTC", "Friday 09:00, made on Friday at 10:00: a week later", 2, {}, false, 9, 0, Fri, {2023, 11, 17, 10, 0},
         {2023, 11, 17, 10, 0}, {{2023, 11, 24, 9, 0}}},
        {"UTC", "Friday 11:00, made on Friday at 10:00: the same day", 2, {}, false, 11, 0, Fri,
         {2023, 11, 17, 10, 0}, {2023, 11, 17, 10, 0}, {{2023, 11, 17, 11, 0}}},
        {"UTC", "several weekdays, one due time each, listed Sunday first", 2, {}, false, 7, 30, Mon | Wed | Sat,
         {2023, 11, 15, 12, 0}, {2023, 11, 15, 12, 0}, {{2023, 11, 20, 7, 30}, {2023, 11, 22, 7, 30}, {2023, 11, 18, 7, 30}}},
        {"UTC", "every day of the week", 2, {}, false, 12, 0, 127, {2023, 11, 15, 12, 0}, {2023, 11, 15, 12, 0},
         {{2023, 11, 19, 12, 0}, {2023, 11, 20, 12, 0}, {2023, 11, 21, 12, 0}, {2023, 11, 22, 12, 0},
          {2023, 11, 16, 12, 0}, {2023, 11, 17, 12, 0}, {2023, 11, 18, 12, 0}}},
        {"UTC", "a minute already begun counts as now", 2, {}, false, 10, 0, Wed, {2023, 11, 1, 0, 0},
         {2023, 11, 15, 10, 0, 30}, {{2023, 11, 22, 10, 0}}},
        {"UTC", "the second before the minute", 2, {}, false, 10, 0, Wed, {2023, 11, 1, 0, 0},
         {2023, 11, 15, 9, 59, 59}, {{2023, 11, 15, 10, 0}}},
        {"UTC", "today's time handled already: next week", 2, {}, false, 11, 0, Wed, {2023, 11, 15, 11, 0},
         {2023, 11, 15, 9, 0}, {{2023, 11, 22, 11, 0}}},
        {"UTC", "no weekday chosen: never, display time kept", 2, {}, false, 9, 0, 0, {2023, 11, 15, 9, 0},
         {2023, 11, 15, 9, 0}, {}},
        {"UTC", "across the end of the year", 2, {}, false, 9, 0, Mon, {2023, 12, 29, 10, 0}, {2023, 12, 29, 10, 0},
         {{2024, 1, 1, 9, 0}}},
        {"Asia/Kolkata", "the local date decides, not the UTC date", 2, {}, false, 0, 10, Wed, {2023, 11, 14, 23, 50},
         {2023, 11, 14, 23, 50}, {{2023, 11, 15, 0, 10}}},
    });
}

// The due times used to be the first day's time plus whole days of 86400
// seconds, so across a change of daylight saving time they rang an hour early
// or late.
TEST(AlarmSchedule, WeekdayRemindersKeepTheirHourAcrossDaylightSaving)
{
    RunCases({
        // Summer time begins on Sunday 31 March 2024 at 02:00.
        {"Europe/Berlin", "Sunday and Monday from the Friday before the spring change", 2, {}, false, 9, 0, Sun | Mon,
         {2024, 3, 29, 10, 0}, {2024, 3, 29, 10, 0}, {{2024, 3, 31, 9, 0}, {2024, 4, 1, 9, 0}}},
        {"Europe/Berlin", "the week's step over the spring change", 2, {}, false, 9, 0, Mon, {2024, 3, 25, 10, 0},
         {2024, 3, 25, 10, 0}, {{2024, 4, 1, 9, 0}}},
        {"Europe/Berlin", "a time the clocks skip rings at the hour after", 2, {}, false, 2, 30, Sun,
         {2024, 3, 29, 10, 0}, {2024, 3, 29, 10, 0}, {{2024, 3, 31, 3, 30}}},
        // Summer time ends on Sunday 27 October 2024 at 03:00.
        {"Europe/Berlin", "Monday from the Friday before the autumn change", 2, {}, false, 9, 0, Mon,
         {2024, 10, 25, 10, 0}, {2024, 10, 25, 10, 0}, {{2024, 10, 28, 9, 0}}},
        {"Europe/Berlin", "the week's step over the autumn change", 2, {}, false, 9, 0, Mon, {2024, 10, 21, 10, 0},
         {2024, 10, 21, 10, 0}, {{2024, 10, 28, 9, 0}}},
        {"America/New_York", "Tuesday evening over the March change", 2, {}, false, 20, 15, Tue, {2024, 3, 8, 12, 0},
         {2024, 3, 8, 12, 0}, {{2024, 3, 12, 20, 15}}},
    });

    CTimeZoneScope berlin("Europe/Berlin");
    CAlarmRecord r;
    r.m_eventType = CAlarmRecord::EventDaily;
    r.m_hour = 9;
    r.m_weekdays = Mon;
    r.m_handledUntil = LocalTime(2024, 3, 25, 10, 0);
    ScheduleAlarm(r, r.m_handledUntil);
    ASSERT_EQ(r.m_dueTimes.size(), 1u);
    LocalDateTime local;
    ASSERT_TRUE(ToLocalDateTime(r.m_dueTimes[0], local));
    EXPECT_EQ(local.hour, 9);
    EXPECT_EQ(r.m_dueTimes[0] - r.m_handledUntil, 7 * 86400 - 3600 - 3600); // a day of 23 hours in between
}

TEST(AlarmSchedule, MomentsBeyondTheCalendarScheduleNothingOdd)
{
    CAlarmRecord r;
    r.m_eventType = CAlarmRecord::EventOneTime;
    r.m_oneTime = INT64_MAX;
    ScheduleAlarm(r, 1700000000);
    EXPECT_EQ(r.m_dueTimes, std::vector<int64_t>{INT64_MAX});
    r.m_oneTime = INT64_MIN;
    r.m_repeatYearly = true;
    ScheduleAlarm(r, 1700000000);
    EXPECT_TRUE(r.m_dueTimes.empty());
    r.m_eventType = CAlarmRecord::EventDaily;
    r.m_weekdays = 127;
    r.m_hour = 200; // rolls over into later days, as the calendar does
    ScheduleAlarm(r, INT64_MAX);
    EXPECT_TRUE(r.m_dueTimes.empty());
}

namespace {

// mktime of a local date and time after a call that leaves the C library
// guessing `primer`'s offset first: on the night the clocks go back, which of
// the two moments that show a time it returns depends on that guess.
int64_t MktimeAfter(int primerMonth, int year, int month, int day, int hour, int minute)
{
    (void)LocalTime(year, primerMonth, 15, 12, 0);
    return LocalTime(year, month, day, hour, minute);
}

struct ZoneChanges {
    const char* zone;
    std::vector<At> changes; // local dates (at noon) on which the clocks change; none for UTC
};

const std::vector<ZoneChanges>& ZonesToCompare()
{
    static const std::vector<ZoneChanges> zones = {
        {"Europe/Berlin", {{2024, 3, 31, 12, 0}, {2024, 10, 27, 12, 0}}},
        {"America/New_York", {{2024, 3, 10, 12, 0}, {2024, 11, 3, 12, 0}}},
        // Half an hour back on 7 April, half an hour forward on 6 October.
        {"Australia/Lord_Howe", {{2024, 4, 7, 12, 0}, {2024, 10, 6, 12, 0}}},
        {"UTC", {{2024, 3, 31, 12, 0}}},
    };
    return zones;
}

} // namespace

// Local dates and times to moments, for every quarter of an hour of the days
// around each change of the clocks, against the C library's mktime: the same
// moment wherever the time is shown once, the hour after when the clocks
// skip it, and the first of the two when they show it twice (mktime then
// answers either, depending on what it was asked before).
TEST(AlarmSchedule, LocalDatesBecomeTheMomentsTheCLibraryGives)
{
    for (const ZoneChanges& z : ZonesToCompare()) {
        CTimeZoneScope zone(z.zone);
        for (const At& change : z.changes) {
            for (int inBatch = 0; inBatch < 2; ++inBatch) {
                std::optional<CLocalTimeBatch> batch;
                if (inBatch)
                    batch.emplace();
                for (int day = change.day - 1; day <= change.day + 1; ++day) {
                    for (int quarter = 0; quarter < 96; ++quarter) {
                        const int hour = quarter / 4, minute = quarter % 4 * 15;
                        const int64_t winterFirst = MktimeAfter(1, change.year, change.month, day, hour, minute);
                        const int64_t summerFirst = MktimeAfter(7, change.year, change.month, day, hour, minute);
                        int64_t moment = 0;
                        ASSERT_TRUE(FromLocalDate(change.year, change.month, day, hour, minute, moment));
                        EXPECT_EQ(moment, std::min(winterFirst, summerFirst))
                            << z.zone << " " << change.year << "-" << change.month << "-" << day << " " << hour
                            << ":" << minute << (inBatch ? " in a batch" : "");
                    }
                }
            }
        }
    }
    // Out-of-range fields roll over as mktime rolls them, the year included.
    CTimeZoneScope zone("America/New_York");
    const int rolled[][5] = {{2023, 14, 1, 9, 0}, {2024, 0, 1, 9, 0},  {2024, -13, 1, 9, 0}, {2024, 2, 30, 9, 0},
                             {2023, 2, 29, 9, 0}, {2024, 3, 9, 26, 0}, {2024, 3, 10, 1, 90}, {2024, 1, 0, 200, 0},
                             {2024, 12, 31, 23, 75}};
    for (const auto& f : rolled) {
        int64_t moment = 0;
        ASSERT_TRUE(FromLocalDate(f[0], f[1], f[2], f[3], f[4], moment));
        EXPECT_EQ(moment, MktimeAfter(1, f[0], f[1], f[2], f[3], f[4]))
            << f[0] << "-" << f[1] << "-" << f[2] << " " << f[3] << ":" << f[4];
    }
}

namespace {

// Reminders of every kind: disabled, one-time ahead, missed or done, yearly
// (on the change dates, on 29 February, at times the clocks skip or repeat),
// and weekday reminders for each set of weekdays at hours across the night
// of a change, some out of range, handled at various moments before `now`.
std::vector<CAlarmRecord> RemindersAround(int64_t now, const std::vector<At>& changes)
{
    std::vector<CAlarmRecord> out;
    NoteId id = 1;
    auto add = [&](CAlarmRecord r) {
        r.m_noteId = id++;
        r.m_displayTime = 777;
        out.push_back(std::move(r));
    };
    const int64_t handledChoices[] = {0, now - 60, now - 3600, now - 86400 - 1800, now - 7 * 86400, now + 1800};
    CAlarmRecord none;
    add(none);
    for (int64_t shift : {-90000, -60, 0, 59, 3600, 86400 * 3}) {
        for (int64_t handled : {now - 100000, now, now + 100000}) {
            CAlarmRecord once;
            once.m_eventType = CAlarmRecord::EventOneTime;
            once.m_oneTime = now + shift;
            once.m_handledUntil = handled;
            add(once);
        }
    }
    std::vector<At> yearly = {{2020, 2, 29, 8, 0}, {2021, 1, 10, 0, 0}, {2021, 12, 31, 23, 59}};
    for (const At& c : changes)
        for (int hour : {0, 1, 2, 3, 9})
            for (int minute : {0, 30, 45})
                yearly.push_back({2021, c.month, c.day, hour, minute});
    // Rung last at the reminder's own time on the day of a change: on the
    // night the clocks go back that time comes twice.
    auto rangOnChangeDay = [&](int hour, int minute) {
        const At& c = changes[static_cast<size_t>(hour + minute) % changes.size()];
        return LocalTime(c.year, c.month, c.day, hour, minute);
    };
    size_t turn = 0;
    for (const At& at : yearly) {
        CAlarmRecord y;
        y.m_eventType = CAlarmRecord::EventOneTime;
        y.m_repeatYearly = true;
        y.m_oneTime = at.Moment();
        const int64_t handled = turn % 7 == 6 ? rangOnChangeDay(at.hour, at.minute) : handledChoices[turn % 6];
        y.m_handledUntil = std::max(handled, y.m_oneTime); // a yearly reminder rang on its first date
        ++turn;
        add(y);
    }
    const int hours[] = {0, 1, 2, 3, 9, 23, 24, 200};
    const int minutes[] = {0, 15, 30, 45, 59, 75};
    for (int weekdays = 0; weekdays < 128; ++weekdays) {
        CAlarmRecord d;
        d.m_eventType = CAlarmRecord::EventDaily;
        d.m_weekdays = static_cast<uint8_t>(weekdays);
        d.m_hour = static_cast<uint8_t>(hours[weekdays % 8]);
        d.m_minute = static_cast<uint8_t>(minutes[weekdays % 6]);
        d.m_handledUntil = weekdays % 7 == 6 ? rangOnChangeDay(d.m_hour % 24, d.m_minute % 60) : handledChoices[weekdays % 6];
        add(d);
    }
    return out;
}

} // namespace

// What a batch remembers must never change a due time: every kind of
// reminder, scheduled from moments all around the changes of the clocks in
// zones with whole-hour and half-hour changes, gets the same due times and
// display time in one batch as it does scheduled on its own.
TEST(AlarmSchedule, ABatchSchedulesEveryReminderAsItIsScheduledAlone)
{
    for (const ZoneChanges& z : ZonesToCompare()) {
        CTimeZoneScope zone(z.zone);
        std::vector<int64_t> nows;
        for (const At& c : z.changes) {
            const int64_t noon = c.Moment();
            // From eight days before to two days after, at ever other times of day.
            for (int64_t at = noon - 8 * 86400; at <= noon + 2 * 86400; at += 17 * 3600 + 13 * 60 + 7)
                nows.push_back(at);
            // The minutes either side of the change itself, around 01:00 to 04:00.
            for (int64_t at = noon - 11 * 3600; at <= noon - 8 * 3600; at += 10 * 60 + 1)
                nows.push_back(at);
        }
        // One batch for all of them: what it remembers for one moment must
        // not leak into the answers for another.
        CLocalTimeBatch batch;
        for (int64_t now : nows) {
            std::vector<CAlarmRecord> alone = RemindersAround(now, z.changes);
            std::vector<CAlarmRecord> batched = alone;
            for (CAlarmRecord& r : batched)
                ScheduleAlarm(r, now);
            {
                // Alone: a thread of its own has no batch.
                std::thread([&] {
                    for (CAlarmRecord& r : alone)
                        ScheduleAlarm(r, now);
                }).join();
            }
            for (size_t i = 0; i < alone.size(); ++i) {
                EXPECT_EQ(LocalTexts(batched[i].m_dueTimes), LocalTexts(alone[i].m_dueTimes))
                    << z.zone << ", now " << LocalText(now) << ", reminder " << alone[i].m_noteId;
                EXPECT_EQ(batched[i].m_dueTimes, alone[i].m_dueTimes) << z.zone << " " << now << " " << i;
                EXPECT_EQ(batched[i].m_displayTime, alone[i].m_displayTime) << z.zone << " " << now << " " << i;
            }
        }
    }
}

// A batch keeps its answers only while it lives: a program that runs on
// across a change of time zone then schedules in the new zone.
TEST(AlarmSchedule, NothingIsRememberedAfterTheBatch)
{
    CAlarmRecord r;
    r.m_eventType = CAlarmRecord::EventDaily;
    r.m_hour = 9;
    r.m_weekdays = 127;
    int64_t utcDue = 0;
    {
        CTimeZoneScope utc("UTC");
        CLocalTimeBatch batch;
        {
            CLocalTimeBatch inner; // adds nothing, and its end ends nothing
        }
        ScheduleAlarm(r, 1700467200); // Monday 20 November 2023, 08:00 UTC
        ASSERT_FALSE(r.m_dueTimes.empty());
        utcDue = r.m_displayTime;
        EXPECT_EQ(utcDue, 1700467200 + 3600);
    }
    CTimeZoneScope tokyo("Asia/Tokyo");
    CLocalTimeBatch batch;
    ScheduleAlarm(r, 1700467200); // 17:00 in Tokyo: 09:00 tomorrow
    EXPECT_EQ(r.m_displayTime, 1700467200 + 16 * 3600);
}
