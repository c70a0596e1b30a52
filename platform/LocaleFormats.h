#pragma once
#include <cstdint>
#include <string>

// The user's short date format as the C library gives it for the current
// LC_TIME locale (a strftime format such as "%m/%d/%Y"); empty when unknown.
std::string LocaleShortDateFormat();

// `epoch` in local time, in the long date-and-time form of the user's own
// locale (LC_ALL, LC_TIME or LANG of the environment) whatever locale the
// process runs in, so that the program's fixed formats stay as they are.
std::string UserLongDateTime(int64_t epoch);
