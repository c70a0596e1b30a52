#pragma once
#include <string>
#include <vector>

#include "platform/UserMessages.h"

// Progress of a backup or a restore. The dialogs drive their progress bar and
// file-name text with it, the CLI a bar on stderr. Called on the thread that
// runs the operation.
class IBackupProgress {
public:
    virtual ~IBackupProgress() = default;
    // About to add (or extract) entry `index` (counted from 0) of `count`.
    virtual void OnFile(const std::string& entryName, int index, int count) = 0;
};

class CSilentBackupProgress : public IBackupProgress {
public:
    void OnFile(const std::string&, int, int) override {}
};

// One message box as the window shows it (caption "Message" and an icon).
struct CBackupMessage {
    std::string text;
    std::string caption = "Message";
    MsgIcon icon = MsgIcon::Information;
};
using BackupMessages = std::vector<CBackupMessage>;

// "name\nname\n..." with at most `limit` names, then "... and N more".
std::string ListNamesForMessage(const std::vector<std::string>& names, size_t limit = 20);
