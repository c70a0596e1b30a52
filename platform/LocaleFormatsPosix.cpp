/*
 * Wraps C library locale queries: nl_langinfo for the current locale's formats, strptime for
 * parsing, and a separately made environment locale, freed after use, for long date-time output.
 */
#include "platform/LocaleFormats.h"

#include <ctime>
#include <langinfo.h>
#include <locale.h>

std::string LocaleShortDateFormat()
{
    const char* format = ::nl_langinfo(D_FMT);
    return format ? std::string(format) : std::string();
}

std::string LocaleTimeOfDayFormat()
{
    const char* format = ::nl_langinfo(T_FMT);
    return format ? std::string(format) : std::string();
}

bool ReadLocaleTime(const std::string& text, const std::string& format, std::tm& tm)
{
    const char* end = ::strptime(text.c_str(), format.c_str(), &tm);
    // A null result means a mismatch; a non-null one must point at the text's end.
    return end && *end == '\0';
}

std::string UserLongDateTime(int64_t epoch)
{
    const std::time_t when = static_cast<std::time_t>(epoch);
    std::tm local{};
    if (!::localtime_r(&when, &local))
        return {};
    // The empty name takes LC_TIME from the environment, not from the process's current locale.
    locale_t user = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (!user) // an unknown locale in the environment: the C form
        user = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    if (!user)
        return {};
    const char* format = ::nl_langinfo_l(D_T_FMT, user);
    const std::string pattern = format && *format ? format : "%c";
    char buf[256];
    const size_t n = ::strftime_l(buf, sizeof buf, pattern.c_str(), &local, user);
    ::freelocale(user);
    return std::string(buf, n);
}
