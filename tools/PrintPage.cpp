/*
 * Builds the printed copy of a note: the title is escaped into a heading, then spliced in after
 * the page's body tag, which is found in any case.
 */
#include "tools/PrintPage.h"

#include "platform/TextCodec.h"

std::string PrintHeading(const std::string& title)
{
    std::string text;
    for (char c : title) {
        switch (c) {
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        case '"': text += "&quot;"; break;
        default: text += c;
        }
    }
    return "<p><b><font size=\"5\">" + text + "</font></b></p><hr>";
}

std::string PageWithHeading(const std::string& page, const std::string& heading)
{
    const std::string lower = ToLowerAscii(page);
    // Searched in a lowered copy whose offsets are then used on `page`; the loop skips matches
    // such as "<bodyx", whose next character ends no tag name.
    size_t body = lower.find("<body");
    // "<bodyx" is another tag.
    while (body != std::string::npos && body + 5 < lower.size() && lower[body + 5] != '>' &&
           lower[body + 5] != ' ' && lower[body + 5] != '\t' && lower[body + 5] != '\r' && lower[body + 5] != '\n' &&
           lower[body + 5] != '/')
        body = lower.find("<body", body + 5);
    // With no body tag the search starts at 0, so "<html><p>x" gets the heading right after
    // "<html>".
    const size_t close = page.find('>', body == std::string::npos ? 0 : body);
    if (close == std::string::npos)
        return heading + page;
    std::string out = page;
    out.insert(close + 1, heading);
    return out;
}
