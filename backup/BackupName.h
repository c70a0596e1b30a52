#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The strftime format that stamps a backup archive's name, made from a short
// date format: split at "/", "." and "-", each piece prefixed with "%" (a
// piece that already is a strftime conversion keeps its own), joined with
// "_", "%yyyy" becomes "%Y" and "%M" becomes "%m", then "_%H%M" is appended.
// "M/d/yyyy" and "%m/%d/%Y" both give "%m_%d_%Y_%H%M".
std::string MakeBackupStampFormat(std::string_view shortDateFormat);
// The same from the user's locale (LC_TIME).
std::string MakeBackupStampFormat();

// "<folder>/Quillnote_<stamp>.zip" with the stamp of local time `now`.
std::string BackupArchivePath(const std::string& folder, int64_t now);
// The folder a backup goes to unless the user picks another: the desktop,
// else the documents folder, else the home folder, the first that is a
// folder (the desktop's path when none is).
std::string DefaultBackupFolder();
// The archive path the backup dialog and the command line propose: in DefaultBackupFolder().
std::string DefaultBackupArchivePath(int64_t now);
// Where the folder chooser opens for the archive path `text`: the text up to
// its last "/" (the root for a file in the root); "/" when the text is empty.
std::string BackupChooserStartFolder(std::string_view text);
