#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/BackupProgress.h"

class IFileSystem;

enum class RestoreStatus {
    Completed,      // the archive's files are in place (see `refused` and `notWritten`)
    CorruptArchive, // not a zip archive, truncated, or an entry failed its checks; nothing was changed
    EmptyArchive,   // no entries; nothing was changed
    Failed,         // the files could not be unpacked (a full disk); nothing was changed
};

struct CRestoreResult {
    RestoreStatus status = RestoreStatus::CorruptArchive;
    int restored = 0;                    // files put in place
    std::vector<std::string> refused;    // entries never written: names leading outside, symbolic links
    std::vector<std::string> notWritten; // entries that could not be put in place
    std::string reason;                  // the system's words for a Failed
};

// Replaces files of the storage folder with the entries of a zip archive,
// each at its entry name relative to the storage folder ("./" and "\" are
// understood). Names that are absolute, carry a drive, contain a ".." part
// or are symbolic links are never written. Every entry is inflated and
// checked (size, CRC) into a temporary folder inside the storage folder
// first; only when all of them pass are the files moved into place, so a
// corrupt archive changes nothing. Files not in the archive stay. The caller
// reloads the store afterwards. Every file is reached by its absolute path:
// the current directory is never changed (other threads may be using it).
CRestoreResult RestoreStorageFolder(const std::string& storageFolder, const std::string& archivePath,
                                    IBackupProgress& progress);
// The same with every file reached through `fs`.
CRestoreResult RestoreStorageFolder(const std::string& storageFolder, const std::string& archivePath,
                                    IBackupProgress& progress, IFileSystem& fs);

// The message boxes that report `result`, in the order to show them.
BackupMessages DescribeRestoreResult(const CRestoreResult& result);

// The path relative to the storage folder that entry `name` is written to,
// with "/" between parts and "." parts dropped ("" for the folder itself);
// none when the name is absolute, carries a drive letter, holds a ".." part
// or a NUL.
std::optional<std::string> ConfinedEntryPath(std::string_view name);
