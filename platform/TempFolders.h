#pragma once
#include <string>

// Folders a process makes for a while in a shared place (the runtime or
// temporary folder), named by a prefix, and removed when their work is done.

// The user's runtime folder ($XDG_RUNTIME_DIR), else the temporary folder
// ($TMPDIR, else /tmp).
std::string RuntimeOrTempFolder();

// Makes a new folder under `root` that only its owner may enter, named
// `prefix` and six random characters. Its path, or empty with `error` set.
std::string MakePrivateTempFolder(const std::string& root, const std::string& prefix, std::string& error);

// Removes, with all they hold, the folders directly under `root` whose names
// start with `prefix` and that belong to the user this process runs as. A
// symbolic link of that name is passed over, never followed.
void RemoveOwnTempFolders(const std::string& root, const std::string& prefix);
