#pragma once
#include <string>

// The user's short date format as the C library gives it for the current
// LC_TIME locale (a strftime format such as "%m/%d/%Y"); empty when unknown.
std::string LocaleShortDateFormat();

// The user's long date-and-time format (a strftime format such as
// "%a %d %b %Y %r %Z"); "%c" when the C library gives none.
std::string LocaleDateTimeFormat();
