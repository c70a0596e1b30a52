/*
 * Converts file times between Unix seconds and the two forms a zip entry carries: the packed
 * MS-DOS local date and time, and the "UT" extra field holding a 32-bit modification time. The DOS
 * conversions go through the local time zone (ToLocalTime and mktime), so a round trip keeps only
 * even seconds and only years 1980 to 2107. FindExtendedTimestamp walks a raw extra-field block as
 * a series of id, size and data records.
 */
#include "backup/ZipEntryTimes.h"

#include <ctime>

#include "platform/Clock.h"

namespace {

constexpr uint16_t kExtendedTimestampId = 0x5455;

uint16_t ReadLe16(std::string_view s, size_t at)
{
    // Reads two bytes little-endian; the caller keeps at + 2 within s.
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

} // namespace

uint32_t DosDateTimeFromUnix(int64_t t)
{
    std::tm local {};
    // tm_year counts from 1900, so 80 is 1980, the first year a DOS date holds.
    if (!ToLocalTime(t, local) || local.tm_year < 80)
        return (1u << 5 | 1u) << 16; // 1980-01-01 00:00
    // 207 is 2107, the last year the 7-bit year field holds; later times clamp to its last even
    // second.
    if (local.tm_year > 207)
        return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u); // 2107-12-31 23:59:58
    uint32_t date = static_cast<uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    // Seconds are stored halved, so 13:45:31 packs as 13<<11 | 45<<5 | 15 = 28079.
    uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | time;
}

int64_t UnixFromDosDateTime(uint32_t dosDateTime)
{
    uint32_t date = dosDateTime >> 16, time = dosDateTime & 0xFFFF;
    std::tm local {};
    local.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    local.tm_sec = static_cast<int>((time & 0x1F) * 2);
    // -1 lets mktime decide whether daylight saving applies to that local time.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

std::string ExtendedTimestampField(int64_t t)
{
    // The field stores an unsigned 32-bit count, so negative or larger times get an empty string
    // and no field.
    if (t < 0 || t > 0xFFFFFFFFLL)
        return {};
    std::string f;
    f += static_cast<char>(kExtendedTimestampId & 0xFF);
    f += static_cast<char>(kExtendedTimestampId >> 8);
    // Data size 5: one flags byte and four time bytes, written little-endian like the id.
    f += '\x05';
    f += '\x00';
    f += '\x01'; // the modification time follows
    for (int i = 0; i < 4; ++i)
        f += static_cast<char>((t >> (8 * i)) & 0xFF);
    return f;
}

bool FindExtendedTimestamp(std::string_view extra, int64_t& t)
{
    size_t at = 0;
    // Each record needs a 4-byte header; a shorter tail ends the search.
    while (at + 4 <= extra.size()) {
        uint16_t id = ReadLe16(extra, at), size = ReadLe16(extra, at + 2);
        std::string_view data = extra.substr(at + 4, size);
        // A declared size running past the block means the block is malformed, so the search stops
        // rather than skipping.
        if (data.size() < size)
            return false;
        // Flags bit 0 says the modification time comes first. A field without it, or shorter than
        // 5 bytes, is passed over.
        if (id == kExtendedTimestampId && size >= 5 && (data[0] & 1)) {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
                v |= static_cast<uint32_t>(static_cast<unsigned char>(data[1 + i])) << (8 * i);
            t = v;
            return true;
        }
        at += 4 + size;
    }
    return false;
}
