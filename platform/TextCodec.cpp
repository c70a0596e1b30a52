/*
 * Converts between the program's UTF-8 text and the UTF-16LE of its data files, and adds small
 * ASCII and UTF-8 helpers for comparing, trimming, integer parsing and escaping. DecodeOne is the
 * shared reader: it accepts any well-formed sequence, surrogate code points included, and each
 * caller decides what a failure means: read the byte as Windows-1252, count it as one unit, or
 * replace it with U+FFFD. CUtf16LineDecoder keeps an odd byte and a pending high surrogate between
 * Feed calls, so pieces may split anywhere, and Finish flushes the last line.
 */
#include "platform/TextCodec.h"

#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Encodes cp in one to four bytes by its range; a surrogate value takes the three-byte form, e.g.
// 0xD800 becomes ED A0 80.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined ones, which map to
// the C1 control of the same value as Windows' own conversion does.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t Cp1252ToCodePoint(unsigned char b)
{
    // Only bytes 0x80..0x9F are looked up; every other byte, and each entry marked 0, keeps its
    // own value as the code point.
    if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0)
        return kCp1252High[b - 0x80];
    return b;
}

// Decodes one generalised-UTF-8 sequence at s[i]. Returns its length, or 0 when
// the bytes there are not a well-formed sequence.
size_t DecodeOne(std::string_view s, size_t i, uint32_t& cp)
{
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    uint32_t min;
    // The lead byte fixes the length and the smallest value that length may encode, so an overlong
    // form such as C0 80 fails the cp < min check; a lone continuation byte or a lead of F8..FF
    // returns 0 at once.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2; cp = b0 & 0x1F; min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3; cp = b0 & 0x0F; min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4; cp = b0 & 0x07; min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Surrogate code points D800..DFFF are accepted here; IsValidUtf8 and ValidUtf8 reject them
    // themselves.
    if (cp < min || cp > 0x10FFFF)
        return 0;
    return len;
}

} // namespace

std::string Utf16LeToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() / 2 + bytes.size() / 8);
    // Only whole units are read, so an odd final byte is never looked at.
    const size_t n = bytes.size() / 2;
    auto unitAt = [&](size_t k) -> uint32_t {
        return static_cast<unsigned char>(bytes[2 * k]) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * k + 1])) << 8);
    };
    for (size_t k = 0; k < n; ++k) {
        uint32_t u = unitAt(k);
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        // A high surrogate pairs only with the unit right after it: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and both units are consumed.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n) {
            uint32_t lo = unitAt(k + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++k;
                continue;
            }
        }
        AppendUtf8(out, u); // a lone surrogate stays as its own code point
    }
    return out;
}

void AppendUtf16Le(std::string& out, std::string_view utf8)
{
    // Every input byte gives at most two output bytes; write in place, then cut.
    const size_t start = out.size();
    // A four-byte sequence turns into a surrogate pair of four bytes, so the bound of two output
    // bytes per input byte holds for every sequence.
    out.resize(start + 2 * utf8.size());
    char* o = out.data() + start;
    auto put = [&o](uint32_t unit) {
        *o++ = static_cast<char>(unit & 0xFF);
        *o++ = static_cast<char>((unit >> 8) & 0xFF);
    };
    for (size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            *o++ = static_cast<char>(b);
            *o++ = '\0';
            ++i;
            continue;
        }
        uint32_t cp;
        size_t len = DecodeOne(utf8, i, cp);
        // A byte that starts no well-formed sequence is taken alone as Windows-1252: E9 followed
        // by a space becomes U+00E9, and the space is read afresh.
        if (len == 0) {
            cp = Cp1252ToCodePoint(b);
            len = 1;
        }
        // Code points above U+FFFF become a surrogate pair: 0x1F600 - 0x10000 = 0xF600 gives
        // 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
        i += len;
    }
    // Cutting to the written length drops the unused tail of the worst-case resize.
    out.resize(static_cast<size_t>(o - out.data()));
}

std::string Utf8ToUtf16Le(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() * 2);
    AppendUtf16Le(out, utf8);
    return out;
}

size_t Utf16Length(std::string_view utf8)
{
    // Counts just as AppendUtf16Le writes: one unit per ASCII byte and per byte it would read as
    // Windows-1252, two for each code point above U+FFFF.
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            ++units;
            ++i;
            continue;
        }
        uint32_t cp;
        size_t len = DecodeOne(utf8, i, cp);
        if (len == 0) {
            ++units;
            ++i;
            continue;
        }
        units += cp >= 0x10000 ? 2 : 1;
        i += len;
    }
    return units;
}

bool IsValidUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        uint32_t cp;
        size_t len = DecodeOne(bytes, i, cp);
        // Surrogate code points, which DecodeOne lets through for the data files, make the text
        // invalid here.
        if (len == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string ValidUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        uint32_t cp;
        const size_t len = DecodeOne(bytes, i, cp);
        if (len == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) {
            AppendUtf8(out, 0xFFFD);
            // A malformed byte is replaced and skipped on its own, but a whole three-byte
            // surrogate sequence becomes a single U+FFFD.
            i += len == 0 ? 1 : len;
            continue;
        }
        out.append(bytes.substr(i, len));
        i += len;
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (unsigned char b : bytes)
        AppendUtf8(out, Cp1252ToCodePoint(b));
    return out;
}

size_t Utf16TextStart(std::string_view bytes)
{
    if (bytes.size() >= 2 && bytes.substr(0, 2) == kUtf16Bom)
        return 2;
    // Made elsewhere without the mark: ASCII-heavy UTF-16LE has NUL high bytes.
    size_t probe = std::min<size_t>(bytes.size() / 2, 256);
    size_t zeros = 0;
    for (size_t k = 0; k < probe; ++k)
        if (bytes[2 * k + 1] == '\0' && bytes[2 * k] != '\0')
            ++zeros;
    if (probe > 0 && zeros * 2 >= probe)
        return 0;
    // Otherwise two bytes are skipped, or the whole input when it is shorter than two bytes.
    return std::min<size_t>(bytes.size(), 2);
}

std::string DecodeUtf16File(std::string_view bytes)
{
    return Utf16LeToUtf8(bytes.substr(Utf16TextStart(bytes)));
}

void CUtf16LineDecoder::Unit(uint32_t u)
{
    // A held high surrogate is settled by the next unit: it is joined when that unit is a low
    // surrogate, else written alone, and the unit is then handled as usual.
    if (m_highSurrogate) {
        const uint32_t hi = m_highSurrogate;
        m_highSurrogate = 0;
        if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(m_line, 0x10000 + ((hi - 0xD800) << 10) + (u - 0xDC00));
            return;
        }
        AppendUtf8(m_line, hi); // a lone surrogate stays as its own code point
    }
    if (u == '\n') {
        // The callback gets a view of m_line, which is cleared right after; that is why a line is
        // valid only during the call.
        m_onLine(m_line);
        m_line.clear();
    } else if (u < 0x80) {
        m_line += static_cast<char>(u);
    } else if (u >= 0xD800 && u <= 0xDBFF) {
        // Held back until the next unit, which may come in a later Feed.
        m_highSurrogate = u;
    } else {
        AppendUtf8(m_line, u);
    }
}

namespace {

// Where the run of UTF-16LE units from `i` on that are ASCII other than LF ends.
size_t AsciiRunEnd(std::string_view bytes, size_t i)
{
#if defined(__SSE2__)
    // Eight units at a time: no bit above the low seven set, and no LF.
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= bytes.size()) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, nonAscii), zero);
        const __m128i keep = _mm_andnot_si128(_mm_cmpeq_epi16(units, lf), ascii);
        // movemask gives one bit per byte, so 0xFFFF means all eight units qualify; otherwise the
        // scalar loop below finds the exact end inside this block.
        if (_mm_movemask_epi8(keep) != 0xFFFF)
            break;
        i += 16;
    }
#endif
    // The scalar loop also covers tails shorter than 16 bytes and builds without SSE2; a unit
    // counts only when both of its bytes are present.
    while (i + 1 < bytes.size() && bytes[i + 1] == '\0' && static_cast<unsigned char>(bytes[i]) < 0x80 &&
           bytes[i] != '\n')
        i += 2;
    return i;
}

// The low bytes of `count` UTF-16LE units that are all ASCII.
void NarrowAscii(const char* units, size_t count, char* out)
{
    size_t k = 0;
#if defined(__SSE2__)
    for (; k + 8 <= count; k += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 2 * k));
        // packus saturates each 16-bit unit to a byte, which for units below 0x80 is the low byte;
        // storel writes only the eight packed bytes.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(v, v));
    }
#endif
    for (; k < count; ++k)
        out[k] = units[2 * k];
}

} // namespace

void CUtf16LineDecoder::Feed(std::string_view bytes)
{
    auto byteAt = [&bytes](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
    size_t i = 0;
    // A byte left from the previous piece is the low half of a unit, and this piece's first byte
    // is its high half.
    if (m_oddByte >= 0 && !bytes.empty()) {
        Unit(static_cast<uint32_t>(m_oddByte) | (byteAt(0) << 8));
        m_oddByte = -1;
        i = 1;
    }
    while (i + 1 < bytes.size()) {
        // A run of ASCII characters other than LF goes into the line in one step.
        const size_t run = AsciiRunEnd(bytes, i);
        // The fast path waits while a high surrogate is pending, so Unit can first write that
        // surrogate alone before the ASCII that follows.
        if (run > i && !m_highSurrogate) {
            const size_t at = m_line.size();
            // The run is measured in bytes: 40 bytes of ASCII units add 20 characters.
            m_line.resize(at + (run - i) / 2);
            NarrowAscii(bytes.data() + i, (run - i) / 2, m_line.data() + at);
            i = run;
            continue;
        }
        Unit(byteAt(i) | (byteAt(i + 1) << 8));
        i += 2;
    }
    // An odd trailing byte is kept for the next Feed.
    if (i < bytes.size())
        m_oddByte = static_cast<int>(byteAt(i));
}

void CUtf16LineDecoder::Finish()
{
    // A high surrogate still pending at the end is written alone, as Utf16LeToUtf8 does.
    if (m_highSurrogate)
        AppendUtf8(m_line, m_highSurrogate);
    m_highSurrogate = 0;
    m_oddByte = -1; // an odd final byte is dropped
    // An empty final line is not reported, so text ending in LF gets no extra empty call.
    if (!m_line.empty())
        m_onLine(m_line);
    m_line.clear();
}

std::string EncodeUtf16File(std::string_view utf8)
{
    std::string out;
    // Two bytes for the mark, then at most two per input byte.
    out.reserve(2 + utf8.size() * 2);
    out.append(kUtf16Bom);
    AppendUtf16Le(out, utf8);
    return out;
}

std::string_view TrimWhite(std::string_view s)
{
    auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    size_t b = 0, e = s.size();
    while (b < e && white(s[b]))
        ++b;
    while (e > b && white(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

static char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

std::string ToLowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

namespace {

uint32_t FoldCase(uint32_t cp)
{
    // ASCII and Latin-1 capitals fold by +32, with 0xD7 excepted; below 0xC0 nothing else changes.
    if (cp >= 'A' && cp <= 'Z')
        return cp + 32;
    if (cp < 0xC0)
        return cp;
    if (cp <= 0xDE && cp != 0xD7)
        return cp + 32;
    // In Latin Extended-A the upper form is even and its lower form follows it, except in
    // 0x139..0x148 and 0x179..0x17E, where the upper form is odd: 0x100 folds to 0x101 and 0x139
    // to 0x13A. The listed exceptions keep their value.
    if (cp >= 0x100 && cp <= 0x17F && cp != 0x130 && cp != 0x131 && cp != 0x138 && cp != 0x149 && cp != 0x17F) {
        bool oddUpper = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
        if (oddUpper)
            return (cp & 1) ? cp + 1 : cp;
        return (cp & 1) ? cp : cp + 1;
    }
    // Greek capitals fold by +32 with 0x3A2 excepted; Cyrillic 0x410..0x42F fold by +32 and
    // 0x400..0x40F by +80, e.g. 0x401 to 0x451.
    if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2)
        return cp + 32;
    if (cp >= 0x410 && cp <= 0x42F)
        return cp + 32;
    if (cp >= 0x400 && cp <= 0x40F)
        return cp + 80;
    return cp;
}

} // namespace

bool EqualsNoCaseUtf8(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        uint32_t ca, cb;
        size_t la = DecodeOne(a, i, ca), lb = DecodeOne(b, j, cb);
        // A malformed byte is compared by its own value and skipped on its own, so invalid text
        // still compares byte by byte.
        if (la == 0)
            ca = static_cast<unsigned char>(a[i]), la = 1;
        if (lb == 0)
            cb = static_cast<unsigned char>(b[j]), lb = 1;
        if (FoldCase(ca) != FoldCase(cb))
            return false;
        i += la;
        j += lb;
    }
    // The strings are equal only when both run out together; a prefix of the other does not match.
    return i == a.size() && j == b.size();
}

int64_t ParseLeadingInt64(std::string_view s)
{
    const char* p = s.data();
    const char* const end = p + s.size();
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto digit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    while (p < end && blank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    // Eighteen digits never overflow: the common case reads them in one
    // pass, without a check per digit.
    uint64_t value = 0;
    const char* const first = p;
    while (p < end && digit(*p) && p - first < 18)
        value = value * 10 + static_cast<uint64_t>(*p++ - '0');
    // When no nineteenth digit follows, the value is complete and in range, so the sign is applied
    // directly.
    if (p == end || !digit(*p))
        return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    // A negative value may reach 2^63, one beyond INT64_MAX, so "-9223372036854775808" parses
    // exactly to INT64_MIN.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    bool clamped = false;
    for (; p < end && digit(*p); ++p) {
        const uint64_t d = static_cast<uint64_t>(*p - '0');
        // Once the next digit would pass limit, value is pinned to limit, and later digits are
        // consumed but ignored: "99999999999999999999" gives INT64_MAX.
        if (value > (limit - d) / 10) {
            clamped = true;
            value = limit;
        } else if (!clamped) {
            value = value * 10 + d;
        }
    }
    if (negative)
        return value == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(value);
    return static_cast<int64_t>(value);
}

int32_t ParseLeadingInt32(std::string_view s)
{
    int64_t v = ParseLeadingInt64(s);
    // Parsing at 64 bits first makes a value beyond 32 bits clamp rather than wrap: "3000000000"
    // gives INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return;
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    // Each search resumes after the last match, so matches never overlap and text inserted from
    // `to` is never searched again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out.append(to);
        start = at + from.size();
    }
    // start stays 0 only when nothing matched, since from is not empty; text is then left as it
    // was, without a copy.
    if (start == 0)
        return;
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

std::string EscapeControls(std::string_view text, std::string_view kept)
{
    // Text from anyone (a title, a file name, an address) drives a terminal
    // or a launcher with its control characters. C0, DEL and the C1 controls
    // (U+0080..U+009F, in UTF-8 C2 80..C2 9F) are shown as \xNN.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // 0x100, one above any byte value, means the byte is copied unchanged.
        unsigned code = 0x100;
        if ((c < 0x20 || c == 0x7f) && kept.find(static_cast<char>(c)) == std::string_view::npos)
            code = c;
        else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9f)
            code = static_cast<unsigned char>(text[++i]);
        if (code == 0x100) {
            out += static_cast<char>(c);
            continue;
        }
        out += "\\x";
        out += kHex[code >> 4];
        out += kHex[code & 15];
    }
    return out;
}
