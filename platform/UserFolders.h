#pragma once
#include <string>

// The user's desktop folder: XDG_DESKTOP_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Desktop. Empty when HOME is unset.
std::string DesktopFolder();
