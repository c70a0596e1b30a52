#pragma once
#include <cstdint>

struct CAlarmRecord;

// Calendar arithmetic in the process's local time zone: TZ decides, daylight
// saving included. Moments are seconds since 1970-01-01 00:00 UTC.

// A local calendar date and time of day.
struct LocalDateTime {
    int year = 0;   // four digits
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0; // 0 = Sunday
};

// The local date and time of `moment`; false when the calendar cannot hold it.
bool ToLocalDateTime(int64_t moment, LocalDateTime& out);

// The moment of a local date and time, seconds 0. Out-of-range days, months,
// hours and minutes roll over as the C library's mktime does (29 February of
// a common year is 1 March); an hour the clocks skip is read as the hour after
// it, and a time the clocks show twice (when they go back) is the first of
// the two. False when the moment cannot be represented.
bool FromLocalDate(int year, int month, int day, int hour, int minute, int64_t& out);

// `moment` with the seconds of its local minute removed.
int64_t LocalMinuteFloor(int64_t moment);

// While one lives, the local-time conversions above made on its thread are
// remembered, so that scheduling many reminders asks the C library once for
// each moment and each local date and time. Open one around a batch that
// schedules many reminders at once (a load, a check) and no longer: outside
// it every conversion asks the zone rules afresh, so that a program that runs
// for months follows a change of time zone or of its rules. A batch opened
// while another is open on the thread adds nothing to it.
class CLocalTimeBatch {
public:
    CLocalTimeBatch();
    ~CLocalTimeBatch();
    CLocalTimeBatch(const CLocalTimeBatch&) = delete;
    CLocalTimeBatch& operator=(const CLocalTimeBatch&) = delete;

    struct Memo;

private:
    Memo* m_memo = nullptr; // owned; null for a batch inside another
};

// Replaces the due times of `record` with those that follow `now`, and sets
// the display time to the earliest of them (kept as it was when none).
void ScheduleAlarm(CAlarmRecord& record, int64_t now);
