#include "notes/NoteSaveText.h"

#include <cstdio>

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return;
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out.append(to);
        start = at + from.size();
    }
    if (start == 0)
        return;
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

std::string PrepareNoteHtmlForSave(std::string html, std::string_view binFolderUrl,
                                   const std::optional<CPageColour>& pageColour)
{
    if (pageColour) {
        constexpr std::string_view kMarker = "background: #";
        size_t at = html.find(kMarker);
        if (at != std::string::npos && at >= 1 && at + kMarker.size() + 6 <= html.size()) {
            std::string oldColour = html.substr(at + kMarker.size(), 6);
            char newColour[8];
            std::snprintf(newColour, sizeof newColour, "%02x%02x%02x", pageColour->red, pageColour->green,
                          pageColour->blue);
            ReplaceAll(html, oldColour, newColour);
        }
    }
    ReplaceAll(html, binFolderUrl, "bin");
    return html;
}
