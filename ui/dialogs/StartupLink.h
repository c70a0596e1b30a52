#pragma once
#include <string>

// Starting the program with the desktop session: an autostart entry
// "Quillnote.desktop" in $XDG_CONFIG_HOME/autostart (~/.config/autostart
// when unset) that runs the program's own executable without arguments.
std::string StartupLinkPath();
bool StartupLinkExists();
// Writes the entry for `program` (atomically); false when it could not be written.
[[nodiscard]] bool CreateStartupLink(const std::string& program);
[[nodiscard]] bool RemoveStartupLink();
// The text of the entry for `program`, its path quoted as the desktop entry format asks.
std::string StartupLinkText(const std::string& program);
