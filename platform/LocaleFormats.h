#pragma once
#include <cstdint>
#include <ctime>
#include <string>

// The user's short date format as the C library gives it for the current
// LC_TIME locale (a strftime format such as "%m/%d/%Y"); empty when unknown.
std::string LocaleShortDateFormat();
// The time of day the same way ("%H:%M:%S", "%r"); empty when unknown.
std::string LocaleTimeOfDayFormat();
// Reads all of `text` as the strftime format `format` in the current LC_TIME
// locale into `tm`, whose fields the format does not name stay as they
// were. False when the text does not read to its end.
[[nodiscard]] bool ReadLocaleTime(const std::string& text, const std::string& format, std::tm& tm);

// `epoch` in local time, in the long date-and-time form of the user's own
// locale (LC_ALL, LC_TIME or LANG of the environment) whatever locale the
// process runs in, so that the program's fixed formats stay as they are.
std::string UserLongDateTime(int64_t epoch);
