#pragma once
#include <string>

// Opens a URL with the desktop's default program (xdg-open), started
// directly with the URL as its one argument. False when the URL is refused
// (IsOpenableUrl) or the opener cannot be started.
bool OpenWithDesktop(const std::string& url);

// Opens a file for editing in the desktop's default program for plain
// text. False when there is none or it cannot be started.
bool EditWithDesktop(const std::string& path);
