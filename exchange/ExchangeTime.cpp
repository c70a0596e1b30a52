/*
 * Converts between text timestamps and seconds since 1970-01-01 UTC. ParseExchangeTime moves one
 * cursor through the text with Digits and Skip, collecting the fields. It then checks their
 * ranges, turns the date into a day count through DaysFromCivil, and adds the time of day less the
 * zone offset. FormatIsoUtc does the reverse: it splits the seconds into whole days and seconds of
 * the day, then rebuilds year, month and day from the day count.
 */
#include "exchange/ExchangeTime.h"

#include <cctype>
#include <cstdio>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads exactly `count` digits at `at`.
bool Digits(std::string_view s, size_t& at, size_t count, int& value)
{
    // The range is checked before any digit is read. On failure `at` stays where it was, so a
    // caller may try another form at the same place, though `value` can hold a partial number.
    if (at + count > s.size())
        return false;
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!IsDigit(s[at + i]))
            return false;
        value = value * 10 + (s[at + i] - '0');
    }
    at += count;
    return true;
}

// Moves past `c` only when it is the very next character; callers use the result to learn which
// separator style the text uses.
bool Skip(std::string_view s, size_t& at, char c)
{
    if (at < s.size() && s[at] == c) {
        ++at;
        return true;
    }
    return false;
}

// Used only to reject days past a month's end. February gets 29 in years divisible by 4 but not by
// 100, or divisible by 400, so 2000 is a leap year and 1900 is not. `month` must be 1 to 12,
// because kDays is indexed by month - 1.
unsigned DaysInMonth(int year, int month)
{
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

// Counts in 400-year eras with the year starting in March, so a leap day always falls last;
// January and February are counted in the previous year. Worked: 1970-01-01 gives year 1969, era
// 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // Howard Hinnant's days_from_civil.
    year -= month <= 2;
    // Integer division truncates toward zero, so a negative year is shifted first, which makes era
    // round down.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::optional<int64_t> ParseExchangeTime(std::string_view text)
{
    // Blanks around the value are the writer's layout, not the value.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(text, at, 4, year))
        return std::nullopt;
    // A dash after the year commits the date to the dashed form: "2013-07-30" and "20130730" pass,
    // "2013-0730" fails.
    const bool dashes = Skip(text, at, '-');
    if (!Digits(text, at, 2, month) || (dashes && !Skip(text, at, '-')) || !Digits(text, at, 2, day))
        return std::nullopt;
    if (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' ')) {
        ++at;
        if (!Digits(text, at, 2, hour))
            return std::nullopt;
        const bool colons = Skip(text, at, ':');
        if (!Digits(text, at, 2, minute))
            return std::nullopt;
        // With colons, seconds are read only after a second ':'. Without colons, any further digit
        // starts the seconds, so "2052" and "205204" parse as 20:52:00 and 20:52:04.
        if (colons ? Skip(text, at, ':') : (at < text.size() && IsDigit(text[at]))) {
            if (!Digits(text, at, 2, second))
                return std::nullopt;
        }
        // The fraction's digits are checked and then dropped; a '.' or ',' with no digit after it
        // rejects the value.
        if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
            ++at;
            const size_t first = at;
            while (at < text.size() && IsDigit(text[at]))
                ++at;
            if (at == first)
                return std::nullopt;
        }
    }
    int offset = 0; // seconds east of UTC
    if (at < text.size()) {
        const char c = text[at];
        if (c == 'Z' || c == 'z') {
            ++at;
        } else if (c == '+' || c == '-') {
            ++at;
            int hours = 0, minutes = 0;
            if (!Digits(text, at, 2, hours))
                return std::nullopt;
            // The colon and the minutes are both optional: "-05" gives -18000, and "+0200" gives
            // 7200, so 12:00+0200 comes out as 10:00 UTC.
            Skip(text, at, ':');
            if (at < text.size() && !Digits(text, at, 2, minutes))
                return std::nullopt;
            if (hours > 23 || minutes > 59)
                return std::nullopt;
            offset = (hours * 60 + minutes) * 60 * (c == '-' ? -1 : 1);
        }
    }
    // Anything left over, such as trailing text or a second zone, rejects the whole value.
    if (at != text.size())
        return std::nullopt;
    // A second of 60 is allowed and simply lands on the first second of the next minute.
    if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 60)
        return std::nullopt;
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return days * 86400 + hour * 3600 + minute * 60 + second - offset;
}

std::string FormatIsoUtc(int64_t seconds)
{
    // Division truncates toward zero, so a negative remainder is moved into the previous day: -1
    // gives days -1 and rest 86399, printed as 1969-12-31T23:59:59Z.
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Howard Hinnant's civil_from_days.
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    // In the March-based count, January and February belong to the following calendar year, hence
    // the added one.
    const int64_t year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
    char out[48];
    std::snprintf(out, sizeof out, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(year), month, day,
                  static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                  static_cast<long long>(rest % 60));
    return out;
}
