#pragma once
#include <string>

// The user's desktop folder: XDG_DESKTOP_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Desktop. Empty when HOME is unset.
std::string DesktopFolder();

// The user's documents folder: XDG_DOCUMENTS_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Documents. Empty when HOME is unset.
std::string DocumentsFolder();

// The user's home folder, $HOME without a trailing "/"; empty when unset.
std::string HomeFolder();

// Where the user's programs keep their settings: $XDG_CONFIG_HOME when it
// is an absolute path, else $HOME/.config. Empty when neither is set.
std::string UserConfigFolder();
