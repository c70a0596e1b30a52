/*
 * Holds the objects a window shares: the file system, the folder watcher, the alarms, the note
 * database, the messages and the help book. LoadStore takes the store's lock, refuses writes to
 * the database and alarms when it can't, prepares the watcher, loads, offers to rebuild or restore
 * a missing database, then starts the watcher and reports unreadable settings or database. Every
 * write result goes through CheckStoreWrite, CheckAlarmWrite or CheckFileWrite: refused writes are
 * silent, and other failures are logged and shown once per file until that file is written again.
 * Failures reported while the main window exists are collected and shown together in one message
 * after the current event.
 */
#include "ui/base/AppContext.h"

#include <cstdio>
#include <wx/frame.h>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/ScreenMetrics.h"
#include "platform/UserMessages.h"
#include "ui/base/AppCommands.h"
#include "ui/base/CommandIds.h"
#include "ui/base/HelpBook.h"

namespace {

// The services hold pointers to the objects passed in, so those objects must live as long as the
// database that keeps them.
CStoreServices ContextServices(IUserMessages& messages, IScreenMetrics& screen, CAlarmList& alarms,
                               IFileSystem& fileSystem)
{
    CStoreServices services;
    services.fileSystem = &fileSystem;
    services.messages = &messages;
    services.screen = &screen;
    services.alarms = &alarms;
    return services;
}

// The reason of a failure "<path>: <reason>" without the path that leads it.
std::string ReasonFor(std::string failure, const std::string& path)
{
    // The rfind at position 0 is a prefix test: for failure "/s/notes.db: disk full" and path
    // "/s/notes.db" the result is "disk full"; a failure without that prefix comes back unchanged.
    if (failure.rfind(path + ": ", 0) == 0)
        failure.erase(0, path.size() + 2);
    return failure;
}

} // namespace

// The watcher and the alarms are built on the same file system the database gets through its
// services.
CAppContext::CAppContext(IUserMessages& messages_, IScreenMetrics& screen)
    : fileSystem(DefaultFileSystem()), storeWatcher(fileSystem), alarms(DefaultClock(), fileSystem),
      database(ContextServices(messages_, screen, alarms, fileSystem)), messages(messages_),
      help(std::make_unique<CHelpBook>())
{
}

CAppContext::~CAppContext() = default;

// True only when the database was loaded and is readable; a read-only or locked start still
// returns true, while a missing or unreadable database returns false after the user was told.
bool CAppContext::LoadStore(const std::string& storeDir)
{
    // Cleared so that files that failed in an earlier store are reported again in this one.
    m_failingFiles.clear();
    database.SetFixedStorageFolder(storeDir);
    // A command-line change in progress ends within moments; another window keeps it.
    constexpr int kLockWaitMilliseconds = 3000;
    const std::string folder = database.FolderToLoad();
    std::string refused;
    // Both the database and the alarms get the same reason, an empty one when the lock was taken.
    if (!storeLock.Acquire(folder, CNoteDatabase::kAppName, kLockWaitMilliseconds))
        refused = "not written, since " + storeLock.LastFailure();
    database.RefuseWrites(refused);
    alarms.RefuseWrites(refused);
    if (!refused.empty()) {
        std::fprintf(stderr, "quillnote: %s\n", storeLock.LastFailure().c_str());
        messages.ShowMessage("The notes in\n" + folder + "\nare in use by " +
                                 (storeLock.Holder().empty() ? std::string("another process") : storeLock.Holder()) +
                                 ".\n\nQuillnote shows them read-only and saves no change. Close the other "
                                 "program and open the notes again to edit them.",
                             "Warning", MsgButtons::Ok, MsgIcon::Warning);
    }
    // Prepared before the load and started after it, so a failure to start only loses outside
    // changes and is logged, not shown.
    storeWatcher.Prepare(folder, CAlarmList::kFileName);
    bool loaded = database.Load();
    // May set loaded to true after a restore or a rebuild; false here means the user declined or
    // the repair failed.
    if (!OfferMissingDatabase(loaded))
        return false;
    if (!storeWatcher.Start())
        std::fprintf(stderr, "quillnote: changes made to the notes by other programs are not seen: %s\n",
                     storeWatcher.LastFailure().c_str());
    if (database.SettingsUnreadable()) {
        // Told now, rather than as a failed write when the window closes.
        std::fprintf(stderr, "quillnote: %s could not be read; it is left as it is\n",
                     database.SettingsPath().c_str());
        messages.ShowMessage("The settings file could not be read:\n" + database.SettingsPath() +
                                 "\n\nQuillnote starts with its default settings, tags and tabs, and leaves the file "
                                 "as it is: changes to settings, tags and tabs are not saved in this session.",
                             "Warning", MsgButtons::Ok, MsgIcon::Warning);
        // Marked as failing so a later failed write of the settings is not reported a second time:
        // CheckFileWrite's insert finds it already there.
        m_failingFiles.insert(database.SettingsPath());
    }
    if (loaded && !database.DatabaseUnreadable())
        return true;
    const std::string text = "The note database could not be read:\n" + database.LastFailure() +
                             "\n\nQuillnote shows the notes it could read, locked, and saves no change until the "
                             "database is restored from a backup or rebuilt from the note files.";
    std::fprintf(stderr, "quillnote: %s\n", database.LastFailure().c_str());
    messages.ShowMessage(text, "Error", MsgButtons::Ok, MsgIcon::Error);
    return false;
}

// Does nothing for any start other than the two missing states. With a saved copy: Yes restores
// it, No rebuilds, Cancel does neither. With note files only: Yes rebuilds. Returns false whenever
// no database came back.
bool CAppContext::OfferMissingDatabase(bool& loaded)
{
    const StoreStart start = database.Start();
    if (start != StoreStart::MissingWithCopy && start != StoreStart::MissingWithNoteFiles)
        return true;
    const std::string& path = database.DatabasePath();
    const std::string later = "the window shows no notes and saves nothing until the database is back (Tools > "
                              "Recover Note Database rebuilds it from the note files; File > Restore Notes puts "
                              "a backup back). Quillnote asks again at its next start.";
    bool rebuild = false;
    if (start == StoreStart::MissingWithCopy) {
        const MsgResult answer = messages.ShowMessage(
            "The note database is missing:\n" + path +
                "\n\nThe copy Quillnote took of it at its last start is there (" + path +
                ".sav), with the notes' titles, tags and priorities.\n\nYes: put that copy back.\nNo: rebuild the "
                "database from the note files instead; titles, tags, priorities and order are lost.\nCancel: "
                "neither for now; " + later,
            "Warning", MsgButtons::YesNoCancel, MsgIcon::Warning);
        if (answer == MsgResult::Yes) {
            // When the copy was put back but can't be read, true with loaded still false lets
            // LoadStore report it as an unreadable database.
            if (database.RestoreSavedCopy()) {
                loaded = true;
                return true;
            }
            // A copy put back that then could not be read is told as any unreadable database is.
            if (database.Start() == StoreStart::DatabaseThere)
                return true;
            std::fprintf(stderr, "quillnote: %s\n", database.LastFailure().c_str());
            messages.ShowMessage("The copy could not be put back:\n" + database.LastFailure() + "\n\nNothing was "
                                     "changed; " + later,
                                 "Error", MsgButtons::Ok, MsgIcon::Error);
            return false;
        }
        rebuild = answer == MsgResult::No;
    } else {
        rebuild = messages.ShowMessage(
                      "The note database is missing:\n" + path + "\n\nThe note files are there, in " +
                          database.HtmlFolder() + ", but no copy of the database is. Rebuild the database from the "
                          "note files? The notes come back titled \"Recovered Note: 1\" and on, without their tags "
                          "and priorities.\n\nNo: " + later,
                      "Warning", MsgButtons::YesNo, MsgIcon::Warning) == MsgResult::Yes;
    }
    // A failed rebuild is reported through CheckStoreWrite, then logged here and false returned.
    if (rebuild && CheckStoreWrite(database.RecoverNotes(), path)) {
        loaded = true;
        return true;
    }
    std::fprintf(stderr, "quillnote: %s\n", database.LastFailure().c_str());
    return false;
}

// Filters out failures that were already explained, then hands the rest to CheckFileWrite with the
// reason stripped of its leading path.
bool CAppContext::CheckStoreWrite(bool ok, const std::string& path)
{
    // While the database could not be read every write of it is refused on
    // purpose; the user heard why when it was loaded.
    if (!ok && ReadOnly() && path == database.DatabasePath())
        return false;
    // A window that shows the notes read-only (another program holds them,
    // a restore is moving them) writes nothing and says so once, at the start.
    if (!ok && !database.WritesRefused().empty())
        return false;
    // The message lists the path on its own line, so the reason is given without it.
    return CheckFileWrite(ok, path, ok ? std::string() : ReasonFor(database.LastFailure(), path));
}

bool CAppContext::CheckFileWrite(bool ok, const std::string& path, const std::string& reason)
{
    // A success clears the file's failing mark, so its next failure is reported again.
    if (ok) {
        m_failingFiles.erase(path);
        return true;
    }
    std::fprintf(stderr, "quillnote: unable to write %s: %s\n", path.c_str(), reason.c_str());
    // A file already failing is only logged; it shows no second message.
    if (!m_failingFiles.insert(path).second)
        return false; // told already
    // One failure (a full disk) fails every file of a save: they are told
    // together, once the save is over, in one message.
    m_untoldFailures.emplace_back(path, reason);
    // Without a main window the message is shown at once. Otherwise one deferred call is queued
    // per batch, and the flag stops further queuing.
    if (!mainFrame) {
        TellWriteFailures();
    } else if (!m_failuresQueued) {
        m_failuresQueued = true;
        mainFrame->CallAfter([this] { TellWriteFailures(); });
    }
    return false;
}

void CAppContext::TellWriteFailures()
{
    // Reset before the message runs its modal loop, so a failure during it queues a new call
    // instead of being lost.
    m_failuresQueued = false;
    if (m_untoldFailures.empty())
        return;
    std::string files;
    for (const auto& [path, reason] : m_untoldFailures)
        files += path + "\n" + (reason.empty() ? "" : reason + "\n");
    m_untoldFailures.clear();
    // Noted before the modal message moves the focus; the focus goes back only if the same view
    // still had it, the window is not closing and commands exist.
    CHTMLNoteView* typing = focusedDocWindow;
    const std::string after = closing ? "\nQuillnote is closing: what could not be written is not kept."
                                      : "\nYour text stays in the window; Quillnote saves it as soon as the file can "
                                        "be written again.";
    messages.ShowMessage("Unable to save to\n" + files + after, "Error", MsgButtons::Ok, MsgIcon::Error);
    // Typing goes on where it was.
    if (typing && typing == focusedDocWindow && !closing && commands)
        (void)commands->Run(ID_FOCUS_NOTE); // nothing to do when no note is shown
}

// Same filtering as for the store: refused alarm writes stay silent, and other failures go to
// CheckFileWrite under the alarm file's path.
bool CAppContext::CheckAlarmWrite(bool ok)
{
    if (!ok && !alarms.WritesRefused().empty())
        return false;
    return CheckFileWrite(ok, alarms.Path(), ok ? std::string() : ReasonFor(alarms.LastFailure(), alarms.Path()));
}
