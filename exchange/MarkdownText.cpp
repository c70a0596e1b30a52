/*
 * Turns note files into UTF-8 text, reads the front matter at their top, and quotes text for front
 * matter that an export writes. DecodeTextFile picks the encoding by byte-order mark first, then a
 * NUL test, then UTF-8 validity, and only then Windows-1252. SplitFrontMatter cuts the text into
 * lines with Line and gathers the block between the delimiters. It then reads each key's value
 * with Scalar, or with Items for tag lists. YamlQuoted writes the double-quoted form that Scalar
 * reads, using the escapes that form allows.
 */
#include "exchange/MarkdownText.h"

#include <cstdlib>
#include <utility>

#include "platform/TextCodec.h"

namespace {

// The bytes Windows-1252 leaves undefined.
bool IsUndefinedIn1252(unsigned char c)
{
    // Windows-1252 assigns nothing to these five byte values, so a file holding any of them is not
    // read as Windows-1252.
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// A YAML scalar as written: quotes taken off ("..." with its escapes, '...' with '' for ').
std::string Scalar(std::string_view value)
{
    value = TrimWhite(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string out;
        for (size_t i = 1; i + 1 < value.size(); ++i) {
            char c = value[i];
            // The escaped character must lie before the closing quote; a backslash just before
            // that quote is kept as text.
            if (c == '\\' && i + 2 < value.size()) {
                c = value[++i];
                switch (c) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case '0': out += '\0'; break;
                case 'u':
                case 'x': {
                    const size_t digits = c == 'u' ? 4 : 2;
                    // When the digits do not fit before the closing quote, the escape letter is
                    // dropped and what follows is kept as plain text.
                    if (i + digits + 1 < value.size()) {
                        const std::string hex(value.substr(i + 1, digits));
                        const unsigned long cp = std::strtoul(hex.c_str(), nullptr, 16);
                        i += digits;
                        // UTF-8 of cp (BMP only; a lone surrogate becomes U+FFFD).
                        unsigned long code = cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp;
                        if (code < 0x80) {
                            out += static_cast<char>(code);
                        } else if (code < 0x800) {
                            out += static_cast<char>(0xC0 | (code >> 6));
                            out += static_cast<char>(0x80 | (code & 0x3F));
                        } else {
                            out += static_cast<char>(0xE0 | (code >> 12));
                            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                            out += static_cast<char>(0x80 | (code & 0x3F));
                        }
                    }
                    break;
                }
                default: out += c; break;
                }
                continue;
            }
            out += c;
        }
        return out;
    }
    // Single-quoted: "'it''s'" gives "it's".
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        std::string out(value.substr(1, value.size() - 2));
        ReplaceAll(out, "''", "'");
        return out;
    }
    // A comment after a plain scalar.
    const size_t comment = value.find(" #");
    return std::string(TrimWhite(value.substr(0, comment)));
}

// "[a, "b, c"]" or "a, b": the items, quotes taken off.
std::vector<std::string> Items(std::string_view value)
{
    // Commas inside quotes do not split. Each piece goes through Scalar, one leading '#' is
    // dropped and empty items are left out: "[a, \"b, c\", #d]" gives a, "b, c" and d.
    value = TrimWhite(value);
    if (value.size() >= 2 && value.front() == '[' && value.back() == ']')
        value = value.substr(1, value.size() - 2);
    std::vector<std::string> out;
    std::string current;
    char quote = 0;
    for (char c : value) {
        if (quote) {
            current += c;
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
            current += c;
        } else if (c == ',') {
            out.push_back(Scalar(current));
            current.clear();
        } else {
            current += c;
        }
    }
    out.push_back(Scalar(current));
    std::vector<std::string> kept;
    for (std::string& item : out) {
        if (!item.empty() && item.front() == '#')
            item.erase(item.begin());
        if (!TrimWhite(item).empty())
            kept.emplace_back(TrimWhite(item));
    }
    return kept;
}

// Returns the line starting at at, without its newline or a trailing carriage return. It moves at
// past the newline, or to the end on the last line.
std::string_view Line(std::string_view text, size_t& at)
{
    const size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    at = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

std::optional<std::string> DecodeTextFile(std::string_view bytes)
{
    // UTF-16 is known by its byte-order mark alone and decoded before the NUL test, which its
    // ASCII text would fail. Big-endian input is made little-endian by swapping each byte pair; an
    // odd last byte is left in place.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        return ValidUtf8(Utf16LeToUtf8(bytes.substr(2)));
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
        std::string swapped(bytes.substr(2));
        for (size_t i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        return ValidUtf8(Utf16LeToUtf8(swapped));
    }
    // Only the first 8 KB are searched for NUL here; a NUL later in the file still rules out
    // Windows-1252 below.
    if (bytes.substr(0, 8192).find('\0') != std::string_view::npos)
        return std::nullopt;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    for (char c : bytes)
        if (IsUndefinedIn1252(static_cast<unsigned char>(c)) || c == '\0')
            return std::nullopt;
    return Windows1252ToUtf8(bytes);
}

// The first line must be "---" and the text must begin with it, so leading blank space rules out
// front matter. Lines are gathered up to a closing "---" or "...". Keys are then read
// case-insensitively: later scalar keys replace earlier ones, while tags gather from every tags
// line and item. A key "tags:" with no value, followed by "- a" and "- b" lines, gives the tags a
// and b.
CFrontMatter SplitFrontMatter(std::string_view text)
{
    CFrontMatter front;
    size_t at = 0;
    if (TrimWhite(Line(text, at)) != "---" || !text.starts_with("---")) {
        front.body = std::string(text);
        return front;
    }
    std::vector<std::string_view> lines;
    bool closed = false;
    while (at < text.size()) {
        const std::string_view line = Line(text, at);
        const std::string_view trimmed = TrimWhite(line);
        if (trimmed == "---" || trimmed == "...") {
            closed = true;
            break;
        }
        lines.push_back(line);
    }
    if (!closed) { // a rule at the top of the text, not front matter
        front.body = std::string(text);
        return front;
    }
    front.body = std::string(text.substr(at));
    std::string listKey; // a key whose items follow on lines of their own
    for (std::string_view line : lines) {
        const std::string_view trimmed = TrimWhite(line);
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        // "- item" lines count only after a tags key whose value was empty; items under any other
        // key are passed over.
        if (trimmed.starts_with("- ") || trimmed == "-") {
            if (listKey == "tags")
                for (std::string& item : Items(trimmed.substr(1)))
                    front.tags.push_back(std::move(item));
            continue;
        }
        const size_t colon = line.find(':');
        // Lines with no colon, and indented ones such as nested mappings, are ignored and end any
        // list being read.
        if (colon == std::string_view::npos || line.front() == ' ' || line.front() == '\t') {
            listKey.clear();
            continue;
        }
        std::string key = ToLowerAscii(TrimWhite(line.substr(0, colon)));
        const std::string_view value = TrimWhite(line.substr(colon + 1));
        if (key == "tag" || key == "keywords")
            key = "tags";
        listKey = value.empty() ? key : std::string();
        if (key == "title")
            front.title = Scalar(value);
        else if (key == "tags")
            for (std::string& item : Items(value))
                front.tags.push_back(std::move(item));
        else if (key == "created" || key == "date")
            front.created = Scalar(value);
        else if (key == "modified" || key == "updated" || key == "lastmod")
            front.modified = Scalar(value);
        else if (key == "priority")
            front.priority = Scalar(value);
    }
    return front;
}

// Control characters without a short escape are written as "\x" and two lower-case hex digits
// (0x01 as "\x01"), which Scalar reads back. Bytes from 0x80 up are copied unchanged.
std::string YamlQuoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : ValidUtf8(text)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                static constexpr char kHex[] = "0123456789abcdef";
                out += "\\x";
                out += kHex[(c >> 4) & 15];
                out += kHex[c & 15];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}
