/*
 * Builds the HTML fragments that the Insert commands put into a note, and decides whether dropped
 * files are copied. The escaping helpers feed the hyperlink and table builders. TableHtml clamps
 * its sizes and takes its id from the clock. CopyForDroppedFiles calls its dialog callback only
 * when the `note_link_type` setting says to ask.
 */
#include "notes/InsertHtml.h"

#include <cstdio>
#include <ctime>

#include "platform/Clock.h"
#include "platform/LocaleFormats.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"

namespace {

// With `quote` false a double quote falls through and is copied as is: `a"<b` gives `a"&lt;b` as
// text and `a&quot;&lt;b` as an attribute.
std::string Escape(std::string_view text, bool quote)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (quote) {
                out += "&quot;";
                break;
            }
            [[fallthrough]];
        default: out += c;
        }
    }
    return out;
}

constexpr uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue)
{
    // Red goes in the low byte, matching the 0x00BBGGRR layout of CTableColours: Rgb(0, 0, 255) is
    // 0xFF0000.
    return red | (green << 8) | (blue << 16);
}

// "%02x%02x%02x" of a colour's red, green and blue.
std::string HexColour(uint32_t colour)
{
    char buf[8];
    // Takes the bytes in reverse of their storage so red comes first: 0xFF0000 (blue) gives
    // "0000ff".
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return buf;
}

} // namespace

std::string HtmlText(std::string_view text)
{
    return Escape(text, false);
}

std::string HtmlAttribute(std::string_view value)
{
    return Escape(value, true);
}

std::string UrlForHyperlinkType(std::string_view url, size_t type)
{
    if (type >= kHyperlinkTypeCount)
        return std::string(url);
    // Only a prefix at the front is the type's: one inside the address (a
    // query that carries another URL) leaves the front as it is.
    std::string_view rest = url;
    for (std::string_view prefix : kHyperlinkPrefixes) {
        if (url.substr(0, prefix.size()) == prefix) {
            rest = url.substr(prefix.size());
            break;
        }
    }
    std::string out(kHyperlinkPrefixes[type]);
    out += rest;
    return out;
}

bool HyperlinkHtml(std::string_view url, std::string_view name, IUserMessages& messages, std::string& html)
{
    // The URL is trimmed before the empty check, so a URL of only spaces is refused.
    url = TrimWhite(url);
    name = TrimWhite(name);
    if (url.empty()) {
        messages.ShowMessage("Error, URL field must be filled in", "Message", MsgButtons::Ok, MsgIcon::Information);
        return false;
    }
    if (name.empty())
        name = url;
    html = "<a href=\"" + HtmlAttribute(url) + "\">" + HtmlText(name) + "</a>";
    return true;
}

CTableColours TableFormatColours(size_t format, uint32_t fontColor, uint32_t backgroundColor)
{
    const uint32_t black = Rgb(0, 0, 0), white = Rgb(255, 255, 255);
    const uint32_t silver = Rgb(192, 192, 192), grey = Rgb(128, 128, 128);
    // The first two formats and the default use fixed colours for the body; only formats 2 to 5
    // use the note's colours.
    switch (format) {
    case 1: return {white, grey, black, silver};
    case 2: return {black, silver, fontColor, backgroundColor};
    case 3: return {black, white, fontColor, backgroundColor};
    case 4: return {white, Rgb(0, 0, 255), fontColor, backgroundColor};
    case 5: return {white, black, fontColor, backgroundColor};
    default: return {black, silver, black, white};
    }
}

std::string TableHtml(const CTableSpec& table, IClock& clock)
{
    // Out-of-range sizes are clamped: 0 rows becomes 1, 12 columns becomes 10.
    const int rows = kTableRows.Clamp(table.rows);
    const int columns = kTableColumns.Clamp(table.columns);
    std::string html = "<table border=\"" + std::to_string(kTableBorder.Clamp(table.border)) +
                       "\" width=\"99%\" id=\"table" + std::to_string(clock.Now()) +
                       "\" style=\"border-collapse: collapse\" bordercolor=\"#000000\">";
    const CTableColours& c = table.colours;
    for (int row = 0; row < rows; ++row) {
        // The font element is left open, as the engine's own tables have it.
        const std::string cell = "<td bgcolor=\"#" + HexColour(row == 0 ? c.headerBackground : c.bodyBackground) +
                                 "\"><font color=\"" + HexColour(row == 0 ? c.headerFont : c.bodyFont) +
                                 "\">&nbsp;</td>";
        // The cell text is built once per row because only row 0 uses different colours.
        html += "<tr>";
        for (int column = 0; column < columns; ++column)
            html += cell;
        html += "</tr>";
    }
    html += "</table><p>&nbsp;</p>";
    return html;
}

std::string DateTimeText(IClock& clock)
{
    return UserLongDateTime(clock.Now());
}

int SelectLinkAnswer(bool copySelected)
{
    return copySelected ? kLinkTypeCopy : kLinkTypeLink;
}

bool LinkTypeCopies(int linkType)
{
    // Ask (2) and any unknown value count as copying.
    return linkType != kLinkTypeLink;
}

std::optional<bool> CopyForDroppedFiles(int noteLinkType, const std::function<std::optional<int>()>& ask)
{
    if (noteLinkType != kLinkTypeAsk)
        return LinkTypeCopies(noteLinkType);
    // A missing callback is treated like a cancelled dialog.
    const std::optional<int> answer = ask ? ask() : std::nullopt;
    if (!answer)
        return std::nullopt;
    return LinkTypeCopies(*answer);
}
