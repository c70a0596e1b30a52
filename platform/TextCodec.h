#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Text inside the program is UTF-8. Data files are UTF-16LE; an unpaired
// surrogate read from one is kept in generalised UTF-8 (the 3-byte form of
// the surrogate code point), so that it is written back unchanged.

// UTF-16LE bytes (no byte-order mark expected) to UTF-8. An odd final byte is dropped.
std::string Utf16LeToUtf8(std::string_view bytes);

// Appends the UTF-16LE encoding of `utf8` to `out`. Invalid UTF-8 bytes are
// read as Windows-1252 characters, so nothing is dropped silently.
void AppendUtf16Le(std::string& out, std::string_view utf8);
std::string Utf8ToUtf16Le(std::string_view utf8);

// The number of UTF-16 code units `utf8` takes: what a wide printf counts
// when it pads a field.
size_t Utf16Length(std::string_view utf8);

bool IsValidUtf8(std::string_view bytes);
// `bytes` as UTF-8 that any reader accepts: a lone surrogate (kept from a
// data file) and each byte that starts no well-formed sequence become U+FFFD.
std::string ValidUtf8(std::string_view bytes);
std::string Windows1252ToUtf8(std::string_view bytes);

// The UTF-16LE byte-order mark.
inline constexpr std::string_view kUtf16Bom{"\xFF\xFE", 2};

// Decodes a data file the program writes (database, alarm file, note and text
// files): UTF-16LE after FF FE. A file without the mark that looks like
// UTF-16LE (NUL high bytes) is decoded whole; anything else loses its first
// two bytes, as the Windows readers do.
std::string DecodeUtf16File(std::string_view bytes);

// Where the text of a data file starts: after FF FE; at 0 for a file without
// the mark that looks like UTF-16LE; else after the first two bytes, as the
// Windows readers do. `head` is the start of the file (512 bytes or more, or
// the whole file).
size_t Utf16TextStart(std::string_view head);

// Decodes UTF-16LE handed over in pieces of any size and calls `onLine` with
// each line in UTF-8, without its LF (a CR before it stays). Decodes as
// Utf16LeToUtf8 does; a line is valid only during the call.
class CUtf16LineDecoder {
public:
    explicit CUtf16LineDecoder(std::function<void(std::string_view)> onLine) : m_onLine(std::move(onLine)) {}
    void Feed(std::string_view bytes);
    // The last line, when the text does not end with LF.
    void Finish();

private:
    void Unit(uint32_t unit);
    std::function<void(std::string_view)> m_onLine;
    std::string m_line;
    int m_oddByte = -1;       // the first byte of a unit split between pieces
    uint32_t m_highSurrogate = 0; // waiting for its low half
};

// FF FE followed by `utf8` in UTF-16LE.
std::string EncodeUtf16File(std::string_view utf8);

// Replaces every occurrence of `from` (nothing when it is empty) in `text` by `to`.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// Trims ASCII white space (space, tab, CR, LF, VT, FF) at both ends.
std::string_view TrimWhite(std::string_view s);

// ASCII case-insensitive comparison, as the settings file's key lookup does.
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view s);

// Case-insensitive comparison of UTF-8 text for names the user typed (tags):
// ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters fold.
bool EqualsNoCaseUtf8(std::string_view a, std::string_view b);

// The C library's atoi for 64-bit values: leading white space skipped, an
// optional sign, decimal digits up to the first other character; no digits
// gives 0; a value beyond the range is clamped to it.
int64_t ParseLeadingInt64(std::string_view s);
// The same, clamped to 32 bits.
int32_t ParseLeadingInt32(std::string_view s);

// `text` with its control characters but those in `kept` written as \xNN,
// for a terminal or a launcher.
std::string EscapeControls(std::string_view text, std::string_view kept = {});
