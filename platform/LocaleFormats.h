#pragma once
#include <string>

// The user's short date format as the C library gives it for the current
// LC_TIME locale (a strftime format such as "%m/%d/%Y"); empty when unknown.
std::string LocaleShortDateFormat();
