#pragma once
#include <functional>
#include <optional>
#include <string>

class wxWindow;

// The shared folder chooser: opens on `start` (the current folder when empty
// or gone) and gives the chosen folder's absolute path, or none when
// cancelled. Only existing folders can be chosen.
std::optional<std::string> BrowseForFolder(const std::string& start, wxWindow* owner);

// Answers every later BrowseForFolder in place of the dialog (it is given the
// start folder), so that a test can choose a folder; an empty function
// brings the dialog back. UI thread only.
using FolderChooserFunction = std::function<std::optional<std::string>(const std::string& start)>;
void SetFolderChooser(FolderChooserFunction chooser);
