#pragma once
#include <string>
#include <string_view>

// "file://" and the absolute path, with blanks, '%', '#', '?', control and
// non-ASCII bytes percent-encoded: the form the HTML engine reports for a
// loaded file, so URLs compare equal as strings.
std::string FileUrlFromPath(std::string_view absolutePath);

// True when `encoded` is what FileUrlFromPath makes of `path`, without its
// "file://": a comparison that builds nothing.
bool IsFileUrlOf(std::string_view encoded, std::string_view path);

// The path a file:// URL names (percent escapes decoded); empty when `url` is
// not a file URL.
std::string PathFromFileUrl(std::string_view url);

// Decodes %XX escapes; malformed escapes stay as they are.
std::string PercentDecode(std::string_view text);
