#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "backup/BackupProgress.h"

class IFileSystem;

enum class BackupStatus {
    Succeeded,          // every file is in the archive
    Incomplete,         // the archive is written, but `notAdded` names files missing from it
    CannotOpenArchive,  // the archive could not be created; nothing was written
    NothingToBackup,    // no file to add; no archive was left behind
    WriteFailed,        // the archive could not be written whole; nothing was left behind
};

struct CBackupResult {
    BackupStatus status = BackupStatus::CannotOpenArchive;
    std::string archivePath;           // absolute
    int added = 0;                     // files in the archive
    std::vector<std::string> notAdded; // entry names of files that could not be added
    std::string reason;                // the system's words for a WriteFailed
};

// Writes every regular file directly in the storage folder and in its "wav",
// "html" and "html/bin" folders, in that order, into a zip archive at
// `archivePath`, under the entry names "./<name>", "wav/<name>",
// "html/<name>" and "html/bin/<name>". Already-compressed files (pictures,
// sound, video, archives) are stored, the rest deflated; file times are kept.
// The archive is written under a temporary name beside `archivePath` and
// renamed over it when complete, so a failure never harms an older archive.
// A file that cannot be read is left out and named in the result; the others
// still go in. Every file is opened by its absolute path: the current
// directory is never changed (other threads may be using it).
CBackupResult BackupStorageFolder(const std::string& storageFolder, const std::string& archivePath,
                                  IBackupProgress& progress);
// The same with every file reached through `fs`.
CBackupResult BackupStorageFolder(const std::string& storageFolder, const std::string& archivePath,
                                  IBackupProgress& progress, IFileSystem& fs);

// The message boxes that report `result`, in the order to show them.
BackupMessages DescribeBackupResult(const CBackupResult& result);

// True for names whose content is compressed already (".jpg", ".png", ".zip", ".mp3", ...).
bool IsCompressedFileName(std::string_view name);
