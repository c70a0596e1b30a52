#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/NoteRecord.h"

class IFileSystem;

// The synchronising tools whose conflict copies are known by name.
enum class SyncTool { Syncthing, Nextcloud, Dropbox, OneDrive };
const char* SyncToolName(SyncTool tool);

// What the name a synchronising tool gives a conflict copy says of it.
struct CConflictName {
    SyncTool tool = SyncTool::Syncthing;
    std::string original; // the name of the file it is a copy of, in the same folder
    std::string device;   // the device or host the name gives; empty when it gives none
    std::string date;     // "YYYY-MM-DD"; empty when the name gives none (OneDrive)
    std::string time;     // "HH:MM:SS"; empty when the name gives none
};

// The conflict-copy name `name` is, by the patterns of the tools:
//   NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.EXT        Syncthing
//   NAME (conflicted copy [USER ]YYYY-MM-DD HHMMSS).EXT   Nextcloud, ownCloud
//   NAME (HOST's conflicted copy YYYY-MM-DD[ (N)]).EXT    Dropbox
//   NAME-HOST.EXT                                         OneDrive
// None for any other name. NAME never holds "-" for OneDrive's pattern (the
// store's names have none), whose HOST is a Windows computer name: 1 to 15
// capitals, digits and hyphens, not digits alone; that pattern counts only
// where the original is there beside the copy, which the caller checks.
std::optional<CConflictName> ParseConflictName(std::string_view name);

// Which file of a store a conflict copy is a copy of.
enum class ConflictKind { Database, Settings, Alarms, Page, PageText };
const char* ConflictKindName(ConflictKind kind);

// One conflict copy found in a storage folder.
struct CConflictCopy {
    std::string path;         // the copy
    std::string originalPath; // the file it is a copy of
    ConflictKind kind = ConflictKind::Database;
    NoteId noteId = 0;        // of a page or its text
    CConflictName naming;
    int64_t modified = 0;     // the copy's modification time, seconds since 1970

    // When the conflict arose, as its name tells ("YYYY-MM-DD HH:MM", or
    // the day alone), else the copy's modification day in local time.
    std::string When() const;
};

// The conflict copies of the store's database, settings file and alarm file
// in `storageFolder`, and of the note pages and their texts in its html
// folder, oldest first. Only regular files count (a link or a folder never);
// a name that only looks like one is passed over.
std::vector<CConflictCopy> FindConflictCopies(IFileSystem& fs, const std::string& storageFolder,
                                              const std::string& alarmFileName);

// Whether `path`, seen in the storage folder or its html folder, is named as
// a conflict copy of one of the store's files (for a watcher that sees it
// appear; FindConflictCopies has the last word).
bool IsConflictCopyPath(const std::string& storageFolder, const std::string& alarmFileName,
                        const std::string& path);
