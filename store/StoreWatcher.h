#pragma once
#include <set>
#include <string>
#include <vector>

#include "platform/FolderWatch.h"

class CStampingFileSystem;

// What other programs changed in a storage folder: a synchronising tool, or
// another machine writing to a shared stick, while this process has the
// store open. Files this process wrote itself never count.
struct StoreChanges {
    bool database = false;
    bool settings = false;
    bool alarms = false;
    // Note pages ("<NoteId>.htm" in the html folder) that differ from what
    // this process last read or wrote; those it never saw count too.
    std::vector<std::string> pages;
    // Conflict copies a synchronising tool made of the store's files
    // (store/ConflictCopies.h) since the watch began: the window merges
    // them (MergeConflictCopies) and tells the user.
    std::vector<std::string> conflictCopies;

    bool StoreFiles() const { return database || settings || alarms; }
    bool Any() const { return StoreFiles() || !pages.empty() || !conflictCopies.empty(); }
};

// Watches the storage folder and its html folder, and tells what changed
// once the writing has stopped for a moment. Asked on a timer on one thread.
class CStoreWatcher {
public:
    // `fs` is the file system the store reads and writes through; it must
    // outlive the watcher.
    explicit CStoreWatcher(CStampingFileSystem& fs);

    // The files of the store in `storageFolder`: its database and settings
    // file, its reminders' file `alarmFileName`, and the note pages.
    struct Files {
        std::string database, settings, alarms, html;
        Files() = default;
        Files(const std::string& storageFolder, const std::string& alarmFileName);
    };
    // Which files to follow, from now on; called before the store is read,
    // so that its reads are remembered. Forgets the folder watched before.
    void Prepare(const std::string& storageFolder, const std::string& alarmFileName);
    // Starts watching the folder Prepare named (after the store is read). A
    // change made between the read and now is found at the first Poll.
    // False, with LastFailure(), when the system cannot watch it.
    [[nodiscard]] bool Start();
    void Stop();

    // Called now and then (every quarter second): what changed, once no new
    // change has come for one call, or once changes have kept coming for
    // kMaxPollsWaiting calls, so that a burst (a synchronisation of a
    // thousand pages) is told at once. A file replaced by a rename counts as
    // written; one whose bytes are still those this process read or wrote
    // (its times touched) does not. Only files count: one removed, or
    // replaced by a folder or a link, is left to the next save, which writes
    // it again or says why it cannot.
    StoreChanges Poll();
    // Leaves what was seen for the next Poll (a dialog is open).
    bool Pending() const { return !m_pending.empty() || !m_conflicts.empty(); }
    // Readable when Poll has new events to read (see CFolderWatch); -1 when
    // nothing is watched.
    int ReadyHandle() const { return m_watch.ReadyHandle(); }

    const std::string& LastFailure() const { return m_watch.LastFailure(); }

    static constexpr int kMaxPollsWaiting = 8;

private:
    bool IsStoreFile(const std::string& path) const;
    bool IsPage(const std::string& path) const;

    CStampingFileSystem& m_fs;
    CFolderWatch m_watch;
    std::string m_storageFolder;
    std::string m_alarmFileName;
    Files m_files;
    std::set<std::string> m_pending;
    std::set<std::string> m_conflicts; // conflict copies seen, not yet told
    int m_pollsWaiting = 0;
};
