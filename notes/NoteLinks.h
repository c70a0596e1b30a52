#pragma once
#include <string_view>

// A navigation that stays inside the note view: an anchor in a local file
// (the URL contains both "file:" and "#"). Every other link goes to the desktop.
bool NavigationStaysInNote(std::string_view url);

// Whether `url` may be handed to the desktop's opener: an absolute URL with a
// scheme, no control characters, and not a scheme that runs script or carries
// its own content (javascript:, vbscript:, data:).
bool IsOpenableUrl(std::string_view url);
