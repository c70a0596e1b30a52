#pragma once
#include <functional>
#include <string>

// Called with the reason, in a sentence, when the desktop could not do what
// it was asked; on the window's thread.
using LaunchFailure = std::function<void(const std::string& reason)>;

// Opens a URL with the desktop's default program (xdg-open), started
// directly with the URL as its one argument. False when the URL is refused
// (IsOpenableUrl) or the opener cannot be started; `failed` then hears why,
// and also later, should the opener end in failure (no program for that kind
// of link, say).
[[nodiscard]] bool OpenWithDesktop(const std::string& url, LaunchFailure failed = {});
// A failure told in a message box: "Unable to open `what`" and the reason.
LaunchFailure TellOpenFailure(const std::string& what);

// Opens a file for editing in the desktop's default program for plain
// text. False, with the reason in `error`, when there is none or it cannot
// be started.
[[nodiscard]] bool EditWithDesktop(const std::string& path, std::string& error);
