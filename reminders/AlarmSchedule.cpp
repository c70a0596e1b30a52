// When a reminder is due: one-time, yearly and weekday reminders, computed in
// the local calendar so that a change of daylight saving time never moves the
// hour a reminder rings at.
#include "reminders/AlarmSchedule.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "store/AlarmRecord.h"

namespace {

constexpr int kDaysPerWeek = 7;
// About three million years either side of 1970: beyond any reminder, and
// small enough that the year of the calendar never overflows.
constexpr int64_t kCalendarLimit = 100'000'000'000'000;

} // namespace

bool ToLocalDateTime(int64_t moment, LocalDateTime& out)
{
    if (moment > kCalendarLimit || moment < -kCalendarLimit)
        return false;
    std::time_t t = static_cast<std::time_t>(moment);
    std::tm tm{};
    if (!::localtime_r(&t, &tm))
        return false;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.weekday = tm.tm_wday;
    return true;
}

bool FromLocalDate(int year, int month, int day, int hour, int minute, int64_t& out)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = 0;
    tm.tm_isdst = -1; // let the zone rules say whether summer time applies
    errno = 0;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && errno != 0)
        return false;
    out = static_cast<int64_t>(t);
    return true;
}

int64_t LocalMinuteFloor(int64_t moment)
{
    LocalDateTime local;
    if (!ToLocalDateTime(moment, local))
        return moment;
    return moment - local.second;
}

namespace {

// Whether two moments show the same local date, hour and minute: on the
// night the clocks go back an hour's times come twice, and a reminder that
// rang at the first of them must not ring at the second.
bool SameLocalMinute(int64_t a, int64_t b)
{
    LocalDateTime x, y;
    return ToLocalDateTime(a, x) && ToLocalDateTime(b, y) && x.year == y.year && x.month == y.month &&
           x.day == y.day && x.hour == y.hour && x.minute == y.minute;
}

} // namespace

void ScheduleAlarm(CAlarmRecord& r, int64_t now)
{
    r.m_dueTimes.clear();
    if (r.m_eventType == CAlarmRecord::EventNone)
        return;
    const int64_t n = LocalMinuteFloor(now);
    const int64_t h = r.m_handledUntil;

    if (r.m_eventType == CAlarmRecord::EventOneTime) {
        const int64_t s = r.m_oneTime;
        if (s > n || s > h) {
            // Also a moment that passed while the program was closed and never rang.
            r.m_dueTimes.push_back(s);
        } else if (r.m_repeatYearly) {
            LocalDateTime at, today;
            int64_t thisYear = 0, nextYear = 0;
            if (ToLocalDateTime(s, at) && ToLocalDateTime(n, today) &&
                FromLocalDate(today.year, at.month, at.day, at.hour, at.minute, thisYear)) {
                if (thisYear > n && thisYear > h && !SameLocalMinute(thisYear, h))
                    r.m_dueTimes.push_back(thisYear);
                else if (FromLocalDate(today.year + 1, at.month, at.day, at.hour, at.minute, nextYear))
                    r.m_dueTimes.push_back(nextYear);
            }
        }
    } else if (r.m_eventType == CAlarmRecord::EventDaily) {
        LocalDateTime today;
        if (ToLocalDateTime(n, today)) {
            for (int day = 0; day < kDaysPerWeek; ++day) {
                if (!(r.m_weekdays & (1u << day)))
                    continue;
                // The date `ahead` days on, at the reminder's hour and minute.
                int ahead = (day - today.weekday + kDaysPerWeek) % kDaysPerWeek;
                int64_t candidate = 0;
                if (!FromLocalDate(today.year, today.month, today.day + ahead, r.m_hour, r.m_minute, candidate))
                    continue;
                if (candidate <= h || candidate <= n || SameLocalMinute(candidate, h)) {
                    if (!FromLocalDate(today.year, today.month, today.day + ahead + kDaysPerWeek, r.m_hour,
                                       r.m_minute, candidate))
                        continue;
                }
                r.m_dueTimes.push_back(candidate);
            }
        }
    }

    // The next time it rings is what the title bar shows and the calendar marks.
    if (!r.m_dueTimes.empty())
        r.m_displayTime = *std::min_element(r.m_dueTimes.begin(), r.m_dueTimes.end());
}
