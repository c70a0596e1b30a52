// Choosing the storage folder and loading everything from it.
#include <thread>

#include "platform/FileSystem.h"
#include "platform/StorageEnvironment.h"
#include "platform/StoreLock.h"
#include "platform/TextCodec.h"
#include "store/AlarmRecord.h"
#include "store/NoteDatabase.h"
#include "store/RestoreJournal.h"
#include "platform/UserMessages.h"

namespace {

// Creates `path` and any missing parents; failures are left for the reads
// and writes that follow to report.
void CreateFolders(IFileSystem& fs, const std::string& path)
{
    if (path.empty() || fs.IsFolder(path))
        return;
    std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        CreateFolders(fs, path.substr(0, slash));
    (void)fs.CreateFolder(path);
}

} // namespace

void CNoteDatabase::SetFixedStorageFolder(const std::string& folder)
{
    m_fixedStorageFolder = TrimWhite(folder).empty() ? std::string() : AbsolutePath(std::string(TrimWhite(folder)));
}

void CNoteDatabase::UseFolder(const std::string& folder)
{
    m_storageFolder = folder;
    m_htmlFolder = JoinPath(m_storageFolder, "html");
    m_binFolder = JoinPath(m_htmlFolder, "bin");
    m_databasePath = JoinPath(m_storageFolder, std::string(kAppName) + ".db");
    m_settingsPath = JoinPath(m_storageFolder, std::string(kAppName) + ".ini");
}

std::string CNoteDatabase::FolderToLoad() const
{
    std::string folder = m_fixedStorageFolder;
    if (folder.empty())
        folder = ChooseStorageFolder(m_storage ? *m_storage : DefaultStorageEnvironment());
    // Absolute, so that note URLs are whole file URLs and the folder stays the
    // same one whatever the current directory later becomes.
    folder = AbsolutePath(std::string(TrimWhite(folder)));
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool CNoteDatabase::SettleInterruptedRestore()
{
    m_restorePending.clear();
    // Only under the store's lock: held by this process already (the window,
    // a command that changes the notes), or taken for the moment when no
    // one has it. Without it, another process may be changing the notes.
    CStoreLock forTheMoment;
    const bool mayFinish = CStoreLock::HeldInThisProcess(m_storageFolder) ||
                           (m_fs->Exists(JoinPath(m_storageFolder, kRestoreJournalName)) &&
                            forTheMoment.Acquire(m_storageFolder, std::string(kAppName) + " finishing a restore", 0));
    const CJournalOutcome outcome = FinishInterruptedRestore(*m_fs, m_storageFolder, mayFinish);
    switch (outcome.state) {
    case JournalState::None:
        return true;
    case JournalState::Finished:
        m_messages->ShowMessage("A restore from a backup was interrupted while it put the files in place; it has "
                                "now been finished (" + std::to_string(outcome.moved) + " more files put in place).",
                                "Message", MsgButtons::Ok, MsgIcon::Information);
        return true;
    case JournalState::AtWork:
        // Its process holds the store's lock too: only a process that does
        // not, and so changes nothing, gets here in the normal course.
        m_restorePending = "a restore from a backup is putting its files in place in " + m_storageFolder;
        return false;
    case JournalState::Unfinished:
        break;
    }
    m_restorePending = "a restore from a backup into " + m_storageFolder +
                       " was interrupted while it put the files in place, and is not finished yet";
    if (mayFinish) {
        // Its journal could not be read or locked: nothing can tell which files are whose.
        m_restorePending += " (" + JoinPath(m_storageFolder, kRestoreJournalName) + ": " + m_fs->LastError() + ")";
        m_messages->ShowMessage("A restore from a backup was interrupted while it put the files in place, and it "
                                "cannot be finished now:\n" + m_restorePending +
                                "\n\nNothing is saved until it is finished.",
                                "Error", MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    m_messages->ShowMessage("A restore from a backup was interrupted while it put the files in place, and another "
                            "program has the notes open: until the restore is finished, the notes are part from the "
                            "backup and part from before. It is finished the next time the notes are opened by a "
                            "program that may change them.",
                            "Warning", MsgButtons::Ok, MsgIcon::Warning);
    return false;
}

bool CNoteDatabase::Load()
{
    Reset();
    UseFolder(FolderToLoad());
    // A process that may not write (it only reads, or another one holds the
    // store) changes nothing in the folder: no folder made, no copy taken,
    // no default written back, no temporary removed.
    const bool mayWrite = m_writesRefused.empty();
    if (mayWrite) {
        // A documents folder that does not exist yet is made along with ours.
        CreateFolders(*m_fs, m_storageFolder);
        // Mostly there already; a folder that cannot be made fails the writes into it.
        (void)m_fs->CreateFolder(m_htmlFolder);
        // Never through a link: an html folder aimed elsewhere gets nothing made in it.
        FileInfo html;
        if (m_fs->Inspect(m_htmlFolder, html) && html.kind == FileKind::Folder)
            (void)m_fs->CreateFolder(m_binFolder);
    }
    // A restore killed while it moved files is finished first (under the
    // store's lock, by whoever can take it: a store half old and half new is
    // no state to read): its staging folder is one of the temporaries removed
    // next, which wait while it is left in place.
    if (SettleInterruptedRestore() && mayWrite) {
        // Writers killed half-way leave temporary files that nothing else removes.
        m_fs->RemoveStaleTemporaries(m_storageFolder);
    }

    // Only a folder without a trace of notes is a first start. A database
    // that has gone from a store with notes is not made again empty: that
    // would hide the notes, and the next start would copy the empty file over
    // the copy that still holds them.
    m_start = ClassifyStoreStart(FindStoreStart(*m_fs, m_databasePath, m_htmlFolder));
    const bool databaseGone = m_start == StoreStart::MissingWithCopy || m_start == StoreStart::MissingWithNoteFiles;
    m_settingsWereMissing = !m_fs->Exists(m_settingsPath);

    // The state before this start, for the user to go back to; a copy that
    // cannot be made leaves the one before, and the start goes on. While the
    // database is gone the copies stay as the last start left them.
    if (!databaseGone && mayWrite)
        (void)m_fs->CopyFile(m_settingsPath, m_settingsPath + ".sav");
    // Settings whose defaults cannot be written back are still read, and a
    // settings file that cannot be read leaves the defaults; LastFailure keeps why.
    (void)ReadSettings();
    // The alarm file is read beside the note database: the two meet only when
    // each note is pointed at its reminder, which waits for both.
    std::jthread alarms([this] { m_alarms->LoadAlarms(m_storageFolder); });
    // Reading the note database changes no file, so the database's copy, the
    // one that takes time (it is flushed to the disk), is made meanwhile. A
    // database that is not there yet has no copy: reading creates it. A
    // database without notes never replaces a copy that has some.
    std::jthread databaseCopy;
    if (m_start == StoreStart::DatabaseThere && mayWrite)
        databaseCopy = std::jthread([this] {
            const std::string copy = m_databasePath + ".sav";
            if (DatabaseFileHoldsNotes(*m_fs, m_databasePath) || !DatabaseFileHoldsNotes(*m_fs, copy))
                (void)m_fs->CopyFile(m_databasePath, copy);
        });
    bool read = false;
    {
        m_alarmsLoading = true;
        struct CLoaded {
            bool& loading;
            ~CLoaded() { loading = false; }
        } loaded{m_alarmsLoading};
        read = databaseGone ? RefuseMissingDatabase() : ReadDatabaseFile();
    }
    alarms.join();
    for (CNoteRecord* note : m_awaitingAlarm)
        LinkAlarm(*note);
    m_awaitingAlarm.clear();
    m_awaitingAlarm.shrink_to_fit();
    return read;
}

bool CNoteDatabase::RestoreSavedCopy()
{
    const std::string copy = m_databasePath + ".sav";
    if (m_start != StoreStart::MissingWithCopy) {
        m_lastFailure = copy + ": not put back, since the note database is there or the copy holds no notes";
        return false;
    }
    if (!m_writesRefused.empty())
        return RefusedWrite(m_databasePath);
    // The settings that went with it, when they had gone too and this start
    // put the defaults in their place: the copy's tags are named there.
    const std::string settingsCopy = m_settingsPath + ".sav";
    if (m_settingsWereMissing && m_fs->Exists(settingsCopy) && !m_fs->CopyFile(settingsCopy, m_settingsPath))
        return Failed(m_settingsPath);
    // Never over a database that has appeared meanwhile.
    if (!m_fs->CopyFileNew(copy, m_databasePath))
        return Failed(m_databasePath);
    return Load();
}
