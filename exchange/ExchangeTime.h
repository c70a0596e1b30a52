#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Times as the formats an import reads and an export writes them. Every
// value is seconds since 1970-01-01 00:00 UTC.

// A date and time in the forms the exporters of other programs write:
// Evernote's "20130730T205204Z", ISO 8601 "2013-07-30T20:52:04Z" with or
// without separators, seconds, a fraction (after "." or ","; any number of
// digits), or a zone ("Z", "+02:00", "+0200", "-05"); a space for the "T";
// a date alone (midnight). No zone means UTC. None for anything else,
// or for a day or time that does not exist (Feb 30, 24:61).
std::optional<int64_t> ParseExchangeTime(std::string_view text);

// "2013-07-30T20:52:04Z".
std::string FormatIsoUtc(int64_t seconds);

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
