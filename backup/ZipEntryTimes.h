#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// File times inside a zip archive: the MS-DOS date and time in local time
// that every reader knows, and the "UT" extra field (0x5455) with the
// modification time in UTC seconds, which Info-ZIP and Python read.

// MS-DOS date (high word) and time (low word) of local time `t`; times before
// 1980 are stamped 1980-01-01 00:00.
uint32_t DosDateTimeFromUnix(int64_t t);
// Local time of a MS-DOS date and time.
int64_t UnixFromDosDateTime(uint32_t dosDateTime);

// The "UT" field carrying the modification time `t` (nothing when `t` does
// not fit in 32 bits).
std::string ExtendedTimestampField(int64_t t);
// The modification time from the "UT" field among `extra`; false when there is none.
bool FindExtendedTimestamp(std::string_view extra, int64_t& t);
