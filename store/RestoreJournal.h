#pragma once
#include <string>
#include <vector>

#include "platform/FileLock.h"

class IFileSystem;

// A restore moves the files it unpacked from its staging folder into the
// store one by one. The journal, written (and on the disk) before the first
// move, names the staging folder and the files to move, so that a restore
// killed half-way is finished later instead of leaving the store part old
// and part new. The restore holds the journal's lock while it works: a
// journal whose lock can be taken belongs to a restore that was stopped,
// whatever process now has the number its process had.
constexpr const char* kRestoreJournalName = "Quillnote.restore";

// The journal of the restore under way in this process.
class CRestoreJournal {
public:
    CRestoreJournal() = default;
    // A journal still held is left for a later Load to finish.
    ~CRestoreJournal() = default;
    CRestoreJournal(const CRestoreJournal&) = delete;
    CRestoreJournal& operator=(const CRestoreJournal&) = delete;

    // Writes the journal of a restore from `staging` (a folder directly in
    // `storage`) of the files `relPaths` (relative to both), its lock taken
    // before it appears under its name. False when it could not be written:
    // the restore must then change nothing.
    [[nodiscard]] bool Write(IFileSystem& fs, const std::string& storage, const std::string& staging,
                             const std::vector<std::string>& relPaths);
    // The restore is done: its journal goes, then its lock.
    void Remove(IFileSystem& fs, const std::string& storage);

private:
    CFileLock m_lock;
};

enum class JournalState {
    None,       // no journal: no restore was stopped half-way
    AtWork,     // its restore holds it: the files are being put in place
    Unfinished, // its restore was stopped, and it was not finished now
    Finished,   // its restore was stopped, and has now been finished
};

struct CJournalOutcome {
    JournalState state = JournalState::None;
    int moved = 0; // Finished: the files put in place now
};

// Looks for the journal in `storage`. One whose restore was stopped is
// finished when `mayFinish` (the caller holds the store's lock): every file
// still in its staging folder is moved into place, then the staging folder
// and the journal are removed.
CJournalOutcome FinishInterruptedRestore(IFileSystem& fs, const std::string& storage, bool mayFinish);
