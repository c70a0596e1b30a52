/*
 * Decides how a link clicked in a note is handled: whether the note view follows it itself, and
 * whether its URL may go to the desktop's opener at all.
 */
#include "notes/NoteLinks.h"

#include "platform/TextCodec.h"

bool NavigationStaysInNote(std::string_view url)
{
    return url.find("file:") != std::string_view::npos && url.find('#') != std::string_view::npos;
}

bool IsOpenableUrl(std::string_view url)
{
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    // The scheme is everything before the first colon: its first character must be a letter, and
    // later ones may also be digits, '+', '-' or '.'; an empty scheme fails earlier.
    for (size_t i = 0; i < colon; ++i) {
        char c = url[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    // The whole URL is checked, not just the scheme; bytes from 0x80 up (UTF-8) pass.
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    std::string_view scheme = url.substr(0, colon);
    return !EqualsNoCase(scheme, "javascript") && !EqualsNoCase(scheme, "vbscript") && !EqualsNoCase(scheme, "data");
}
