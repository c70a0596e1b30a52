// When a reminder is due: one-time, yearly and weekday reminders, computed in
// the local calendar so that a change of daylight saving time never moves the
// hour a reminder rings at.
#include "reminders/AlarmSchedule.h"

#include <algorithm>
#include <ctime>

#include "platform/Clock.h"
#include "reminders/Int64Map.h"
#include "store/AlarmRecord.h"

namespace {

constexpr int kDaysPerWeek = 7;
constexpr int64_t kSecondsPerDay = 86400;
// About three million years either side of 1970: beyond any reminder, and
// small enough that the year of the calendar never overflows.
constexpr int64_t kCalendarLimit = 100'000'000'000'000;
// Two moments that show the same local time are less than this apart: a
// zone's offset from UTC stays within 26 hours either way.
constexpr int64_t kOffsetSpan = 3 * kSecondsPerDay;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, month 1..12.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// A local date and time as the seconds a clock on UTC would count to it:
// "wall seconds". Months, days, hours and minutes out of range roll over, as
// the C library's mktime rolls them.
int64_t WallSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second)
{
    const int64_t years = FloorDiv(month - 1, 12);
    return (DaysFromCivil(year + years, month - years * 12, 1) + day - 1) * kSecondsPerDay + hour * 3600 +
           minute * 60 + second;
}

bool ConvertToLocal(int64_t moment, LocalDateTime& out)
{
    if (moment > kCalendarLimit || moment < -kCalendarLimit)
        return false;
    std::tm tm{};
    if (!ToLocalTime(moment, tm))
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

// How far the local clock is ahead of UTC at `moment`.
bool OffsetAt(int64_t moment, int64_t& offset)
{
    LocalDateTime local;
    if (!ConvertToLocal(moment, local))
        return false;
    offset = WallSeconds(local.year, local.month, local.day, local.hour, local.minute, local.second) - moment;
    return true;
}

// The offsets of the zone around one local day: well before any moment that
// shows it, at its middle, and well after. When the three agree the clocks
// keep one offset all day; otherwise they change near it.
struct DayOffsets {
    bool ok = false;
    int64_t before = 0, middle = 0, after = 0;
    bool Uniform() const { return before == middle && middle == after; }
};

DayOffsets OffsetsAround(int64_t wallDay)
{
    const int64_t start = wallDay * kSecondsPerDay;
    DayOffsets day;
    day.ok = start - kOffsetSpan >= -kCalendarLimit && start + kSecondsPerDay + kOffsetSpan <= kCalendarLimit &&
             OffsetAt(start - kOffsetSpan, day.before) && OffsetAt(start + kSecondsPerDay / 2, day.middle) &&
             OffsetAt(start + kSecondsPerDay + kOffsetSpan, day.after);
    return day;
}

// The moment whose local time is `wall` (wall seconds) on a day near a
// change of the clocks: the first of the two when they show it twice; when
// they skip it, the moment as far past the change as `wall` is past the last
// time shown before it.
int64_t ResolveNearChange(const DayOffsets& day, int64_t wall)
{
    const int64_t offsets[3] = {day.before, day.middle, day.after};
    bool found = false;
    int64_t first = 0;
    for (int i = 0; i < 3; ++i) {
        const int64_t offset = offsets[i];
        if ((i > 0 && offset == offsets[0]) || (i > 1 && offset == offsets[1]))
            continue; // tried already
        const int64_t candidate = wall - offset;
        int64_t shown = 0;
        if ((!found || candidate < first) && OffsetAt(candidate, shown) && shown == offset) {
            first = candidate;
            found = true;
        }
    }
    return found ? first : wall - day.before;
}

} // namespace

// What one batch remembers: local times by moment, the offsets around a
// local day by day, and moments by wall seconds on days near a change. The
// last moment asked for, and the days of a few weeks around the first day
// asked for, are kept apart, where no lookup has to search for them: a load
// schedules every reminder as of one moment, on the days of the week ahead.
struct CLocalTimeBatch::Memo {
    struct Local {
        bool ok = false;
        LocalDateTime local;
    };
    CInt64Map<Local, INT64_MIN> locals;
    CInt64Map<DayOffsets, INT64_MIN> days;
    CInt64Map<int64_t, INT64_MIN> moments;

    int64_t lastMoment = INT64_MIN;
    Local last;

    static constexpr int64_t kNearDays = 32;
    int64_t firstNearDay = INT64_MIN;
    uint32_t nearKnown = 0; // bit i: nearDays[i] is filled
    DayOffsets nearDays[kNearDays];

    // The offsets around `wallDay`, worked out once a batch.
    const DayOffsets& Day(int64_t wallDay)
    {
        if (firstNearDay == INT64_MIN)
            firstNearDay = wallDay - 1;
        const uint64_t near = static_cast<uint64_t>(wallDay) - static_cast<uint64_t>(firstNearDay);
        if (near < static_cast<uint64_t>(kNearDays)) {
            const uint32_t bit = uint32_t{1} << near;
            if (!(nearKnown & bit)) {
                nearDays[near] = OffsetsAround(wallDay);
                nearKnown |= bit;
            }
            return nearDays[near];
        }
        if (const DayOffsets* known = days.Find(wallDay))
            return *known;
        (void)days.Insert(wallDay, OffsetsAround(wallDay));
        return *days.Find(wallDay);
    }
};

namespace {
thread_local CLocalTimeBatch::Memo* t_memo = nullptr;
} // namespace

CLocalTimeBatch::CLocalTimeBatch()
{
    if (!t_memo) {
        m_memo = new Memo;
        t_memo = m_memo;
    }
}

CLocalTimeBatch::~CLocalTimeBatch()
{
    if (m_memo) {
        t_memo = nullptr;
        delete m_memo;
    }
}

bool ToLocalDateTime(int64_t moment, LocalDateTime& out)
{
    CLocalTimeBatch::Memo* memo = t_memo;
    if (!memo)
        return ConvertToLocal(moment, out);
    if (moment == memo->lastMoment && moment != INT64_MIN) {
        out = memo->last.local;
        return memo->last.ok;
    }
    CLocalTimeBatch::Memo::Local entry;
    if (const auto* known = memo->locals.Find(moment)) {
        entry = *known;
    } else {
        entry.ok = ConvertToLocal(moment, entry.local);
        (void)memo->locals.Insert(moment, entry); // INT64_MIN is not kept: it is out of range anyway
    }
    memo->lastMoment = moment;
    memo->last = entry;
    out = entry.local;
    return entry.ok;
}

namespace {

// The moment whose local time is `wall` (wall seconds).
bool FromWallSeconds(int64_t wall, int64_t& out)
{
    if (wall > kCalendarLimit || wall < -kCalendarLimit)
        return false;
    const int64_t wallDay = FloorDiv(wall, kSecondsPerDay);
    CLocalTimeBatch::Memo* memo = t_memo;
    if (!memo) {
        const DayOffsets offsets = OffsetsAround(wallDay);
        if (!offsets.ok)
            return false;
        out = offsets.Uniform() ? wall - offsets.before : ResolveNearChange(offsets, wall);
        return true;
    }
    const DayOffsets& offsets = memo->Day(wallDay);
    if (!offsets.ok)
        return false;
    if (offsets.Uniform()) {
        out = wall - offsets.before;
        return true;
    }
    if (const int64_t* known = memo->moments.Find(wall)) {
        out = *known;
        return true;
    }
    out = ResolveNearChange(offsets, wall);
    (void)memo->moments.Insert(wall, out);
    return true;
}

} // namespace

bool FromLocalDate(int year, int month, int day, int hour, int minute, int64_t& out)
{
    return FromWallSeconds(WallSeconds(year, month, day, hour, minute, 0), out);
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
    const uint64_t apart = a > b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                                 : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
    if (apart >= static_cast<uint64_t>(kOffsetSpan))
        return false;
    LocalDateTime x, y;
    return ToLocalDateTime(a, x) && ToLocalDateTime(b, y) && x.year == y.year && x.month == y.month &&
           x.day == y.day && x.hour == y.hour && x.minute == y.minute;
}

} // namespace

void ScheduleAlarm(CAlarmRecord& r, int64_t now)
{
    // Gathered here and stored at once: one allocation at most per record.
    int64_t due[kDaysPerWeek];
    size_t count = 0;
    if (r.m_eventType == CAlarmRecord::EventNone) {
        r.m_dueTimes.clear();
        return;
    }
    const int64_t n = LocalMinuteFloor(now);
    const int64_t h = r.m_handledUntil;

    if (r.m_eventType == CAlarmRecord::EventOneTime) {
        const int64_t s = r.m_oneTime;
        if (s > n || s > h) {
            // Also a moment that passed while the program was closed and never rang.
            due[count++] = s;
        } else if (r.m_repeatYearly) {
            LocalDateTime at, today;
            int64_t thisYear = 0, nextYear = 0;
            if (ToLocalDateTime(s, at) && ToLocalDateTime(n, today) &&
                FromLocalDate(today.year, at.month, at.day, at.hour, at.minute, thisYear)) {
                if (thisYear > n && thisYear > h && !SameLocalMinute(thisYear, h))
                    due[count++] = thisYear;
                else if (FromLocalDate(today.year + 1, at.month, at.day, at.hour, at.minute, nextYear))
                    due[count++] = nextYear;
            }
        }
    } else if (r.m_eventType == CAlarmRecord::EventDaily) {
        LocalDateTime today;
        if (ToLocalDateTime(n, today)) {
            // Today at the reminder's hour and minute, in wall seconds.
            const int64_t atToday =
                WallSeconds(today.year, today.month, today.day, r.m_hour, r.m_minute, 0);
            for (int day = 0; day < kDaysPerWeek; ++day) {
                if (!(r.m_weekdays & (1u << day)))
                    continue;
                // The date `ahead` days on, at the reminder's hour and minute.
                const int ahead = (day - today.weekday + kDaysPerWeek) % kDaysPerWeek;
                int64_t candidate = 0;
                if (!FromWallSeconds(atToday + ahead * kSecondsPerDay, candidate))
                    continue;
                if (candidate <= h || candidate <= n || SameLocalMinute(candidate, h)) {
                    if (!FromWallSeconds(atToday + (ahead + kDaysPerWeek) * kSecondsPerDay, candidate))
                        continue;
                }
                due[count++] = candidate;
            }
        }
    }

    r.m_dueTimes.assign(due, due + count);
    // The next time it rings is what the title bar shows and the calendar marks.
    if (count > 0)
        r.m_displayTime = *std::min_element(due, due + count);
}
