#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A page background colour waiting to be written into a note.
struct CPageColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// The note's HTML as its file receives it: a pending page colour replaces
// every occurrence of the six hex digits that follow the first
// "background: #", and every occurrence of the bin folder's URL becomes
// "bin", so that embedded files are addressed relative to the note folder.
std::string PrepareNoteHtmlForSave(std::string html, std::string_view binFolderUrl,
                                   const std::optional<CPageColour>& pageColour);

