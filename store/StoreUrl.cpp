/*
 * Builds and parses file URLs for absolute paths. FileUrlFromPath and IsFileUrlOf apply the same
 * KeepInPath test and uppercase escapes, so a URL made by one is accepted by the other.
 * PathFromFileUrl drops the scheme and an optional "localhost", then decodes through
 * PercentDecode, which accepts either case of hex digit.
 */
#include "store/StoreUrl.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool KeepInPath(unsigned char c)
{
    // Space, control bytes, DEL and every byte of a non-ASCII UTF-8 sequence are escaped one byte
    // at a time.
    if (c <= 0x20 || c >= 0x7F)
        return false;
    switch (c) {
    // A backslash would be read as a folder separator in a file URL.
    case '"': case '#': case '%': case '<': case '>': case '?': case '`': case '{': case '}': case '\\':
        return false;
    default:
        return true;
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string FileUrlFromPath(std::string_view path)
{
    std::string url = "file://";
    url.reserve(url.size() + path.size() + 16);
    for (char ch : path) {
        auto c = static_cast<unsigned char>(ch);
        if (KeepInPath(c)) {
            url += ch;
        } else {
            url += '%';
            // High nibble then low nibble: a space (0x20) becomes "%20" and '#' (0x23) becomes
            // "%23".
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

bool IsFileUrlOf(std::string_view encoded, std::string_view path)
{
    size_t at = 0;
    for (char ch : path) {
        auto c = static_cast<unsigned char>(ch);
        if (KeepInPath(c)) {
            if (at >= encoded.size() || encoded[at] != ch)
                return false;
            ++at;
        } else {
            // Only uppercase escapes match, so an encoded "%e9" is not taken as the URL of a path
            // holding byte 0xE9.
            if (at + 3 > encoded.size() || encoded[at] != '%' || encoded[at + 1] != kHex[c >> 4] ||
                encoded[at + 2] != kHex[c & 0xF])
                return false;
            at += 3;
        }
    }
    // Extra text after the whole path is encoded means a different URL.
    return at == encoded.size();
}

std::string PercentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after '%'; a trailing "%4" or "%zz" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string PathFromFileUrl(std::string_view url)
{
    constexpr std::string_view prefix = "file://";
    if (url.substr(0, prefix.size()) != prefix)
        return {};
    std::string_view rest = url.substr(prefix.size());
    if (rest.substr(0, 9) == "localhost")
        rest.remove_prefix(9);
    return PercentDecode(rest);
}
