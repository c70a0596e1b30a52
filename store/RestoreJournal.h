#pragma once
#include <string>
#include <vector>

class IFileSystem;

// A restore moves the files it unpacked from its staging folder into the
// store one by one. The journal, written (and on the disk) before the first
// move, names the staging folder and the files to move, so that a restore
// killed half-way is finished at the next start instead of leaving the
// store part old and part new.
constexpr const char* kRestoreJournalName = "Quillnote.restore";

// Writes the journal of a restore from `staging` (a folder directly in
// `storage`) of the files `relPaths` (relative to both). False when it
// could not be written: the restore must then change nothing.
[[nodiscard]] bool WriteRestoreJournal(IFileSystem& fs, const std::string& storage, const std::string& staging,
                                       const std::vector<std::string>& relPaths);
// The restore is done: its journal goes.
void RemoveRestoreJournal(IFileSystem& fs, const std::string& storage);
// Finishes the restore a journal in `storage` names: moves every file still
// in its staging folder into place, then removes the staging folder and the
// journal. Returns the number of files moved, or -1 when there was no
// journal or the process of the restore still runs.
int FinishInterruptedRestore(IFileSystem& fs, const std::string& storage);
