#pragma once
#include <optional>
#include <string>

class CAppContext;
class wxWindow;

// The shared folder chooser: opens on `start` (the current folder when empty
// or gone) and gives the chosen folder's absolute path, or none when
// cancelled. Only existing folders can be chosen. A test answers in place of
// the dialog through the context's `chooseFolder` (it is given the start folder).
std::optional<std::string> BrowseForFolder(CAppContext& ctx, const std::string& start, wxWindow* owner);
