// When reminders are due: one-time, missed, yearly and weekday reminders, in
// several time zones and across the changes of daylight saving time.
#include <gtest/gtest.h>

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
