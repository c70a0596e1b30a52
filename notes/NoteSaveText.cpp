/*
 * Turns a note's HTML into the text written to its file by swapping in a pending page colour and
 * making bin-folder addresses relative.
 */
#include "notes/NoteSaveText.h"

#include <cstdio>

#include "platform/TextCodec.h"

std::string PrepareNoteHtmlForSave(std::string html, std::string_view binFolderUrl,
                                   const std::optional<CPageColour>& pageColour)
{
    if (pageColour) {
        constexpr std::string_view kMarker = "background: #";
        size_t at = html.find(kMarker);
        // Six characters must follow the marker; the match must not start the text.
        if (at != std::string::npos && at >= 1 && at + kMarker.size() + 6 <= html.size()) {
            std::string oldColour = html.substr(at + kMarker.size(), 6);
            char newColour[8];
            // Two lower-case hex digits per channel, so red 255, green 0, blue 16 gives "ff0010";
            // eight bytes hold the six digits and the terminating NUL.
            std::snprintf(newColour, sizeof newColour, "%02x%02x%02x", pageColour->red, pageColour->green,
                          pageColour->blue);
            ReplaceAll(html, oldColour, newColour);
        }
    }
    ReplaceAll(html, binFolderUrl, "bin");
    return html;
}
