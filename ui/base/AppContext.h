#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "notes/NoteSearch.h"
#include "platform/StampingFileSystem.h"
#include "platform/StoreLock.h"
#include "reminders/AlarmList.h"
#include "store/NoteDatabase.h"
#include "store/StoreWatcher.h"

class CAppCommands;
class CHelpBook;
class CHTMLListBox;
class CHTMLNoteView;
class CNotePrinting;
class CNoteTab;
class CNoteTitle;
class CODrawLBox;
class CQuillnoteView;
class CReminderWindow;
class CSideBarheader;
class CStoreChangeHandler;
class CToolbarSearch;
class IScreenMetrics;
class IUserMessages;
class wxFrame;
class wxGenericCalendarCtrl;
class wxTaskBarIcon;
struct CFileChoice;

// A part of the window that the context owns, of a class built on the
// context (in a folder above it): the part's deleter comes with it from
// where it is made, so that the context needs no more than its name.
template <class T>
using TWindowPart = std::unique_ptr<T, std::function<void(T*)>>;

// What the parts of the main window share: the note store with its
// reminders, the views, and the title-bar state. One per main window, owned
// by it and passed by reference to every view, dialog and command; it
// outlives all of them. UI thread only.
class CAppContext {
public:
    // `messages` and `screen` must outlive the context.
    CAppContext(IUserMessages& messages, IScreenMetrics& screen);
    ~CAppContext();
    CAppContext(const CAppContext&) = delete;
    CAppContext& operator=(const CAppContext&) = delete;

    // Loads the store from `storeDir`, or from the folder the location rules
    // choose when it is empty. Every record pointer held elsewhere becomes
    // invalid. False when the note database could not be read; the user has
    // then been told that nothing will be written until it is restored or
    // recovered.
    // The window holds the store's lock while the store is loaded (the
    // command line's changes wait for it, and name this process); when
    // another process holds it, the store is shown read-only and the user told.
    bool LoadStore(const std::string& storeDir);
    // The note database could not be read, or another process holds the
    // store: notes are shown locked and no change is offered, so that
    // nothing typed is lost.
    bool ReadOnly() const { return database.DatabaseUnreadable() || !database.WritesRefused().empty(); }

    // The result of a write of the store's file `path` (the database, or the
    // settings with tags and tabs): on a failure the user is told once which
    // file and why; `ok` is passed on.
    bool CheckStoreWrite(bool ok, const std::string& path);
    [[nodiscard]] bool SaveDatabase() { return CheckStoreWrite(database.WriteDatabase(), database.DatabasePath()); }
    [[nodiscard]] bool SaveSettings() { return CheckStoreWrite(database.WriteSettings(), database.SettingsPath()); }
    [[nodiscard]] bool SaveTabs() { return CheckStoreWrite(database.WriteTabs(), database.SettingsPath()); }
    // The same for a file written directly (a note's page or its text).
    bool CheckFileWrite(bool ok, const std::string& path, const std::string& reason);
    // The same for the reminders' file.
    bool CheckAlarmWrite(bool ok);
    // Shows the failures met since the last message, in one message.
    void TellWriteFailures();

    // Held while the store is loaded; declared first, so given up only after
    // the store's last write as the window closes.
    CStoreLock storeLock;
    // The store's files are read and written through it: it remembers each
    // one as this process left it, so that the watcher below tells other
    // programs' changes from the window's own.
    CStampingFileSystem fileSystem;
    // What other programs change in the storage folder while it is loaded.
    CStoreWatcher storeWatcher;
    // The store. Alarms come first: the notes link into them.
    CAlarmList alarms;
    CNoteDatabase database;
    IUserMessages& messages;

    // The frame and its views; each is none while it does not exist.
    wxFrame* mainFrame = nullptr;
    wxTaskBarIcon* tray = nullptr; // the notification-area icon
    CAppCommands* commands = nullptr;
    CQuillnoteView* view = nullptr;
    CHTMLListBox* noteList = nullptr;
    CNoteTab* noteTab = nullptr;
    CSideBarheader* sideBarHeader = nullptr;
    CODrawLBox* sidebar = nullptr;
    wxGenericCalendarCtrl* calendar = nullptr;
    CToolbarSearch* toolbar = nullptr;
    // The reminders' check, notifications and blinking; none until the window has them.
    TWindowPart<CReminderWindow> reminders;
    // Shows what other programs change in the store; none until the window has it.
    TWindowPart<CStoreChangeHandler> storeChanges;
    // The help book; its window closes when the context goes.
    std::unique_ptr<CHelpBook> help;
    // Print, Print Preview and Page Setup, with the choices made in this run;
    // none until the window has them.
    TWindowPart<CNotePrinting> printing;

    // Whether files dropped on a note are copied into it (true) or linked
    // (false); none when the user cancelled. The views ask through it: the
    // question is a dialog, and the dialogs are built on the views.
    std::function<std::optional<int>()> askLinkType;

    // What tests put in place of the program's own: the folder of the Tip of
    // the Day's pages, and answers to the file and folder choosers (see
    // ui/dialogs/FileChooser.h and FolderChooser.h). Empty: the program's own.
    std::string tipsFolder;
    std::function<std::vector<std::string>(const CFileChoice&)> chooseFiles;
    std::function<std::optional<std::string>(const std::string& start)> chooseFolder;

    // The words of the last search; the notes it found carry m_searchHit.
    CSearchWords search;

    // The title bars' shared state.
    CNoteTitle* selectedTitleBar = nullptr;  // mail and Ctrl+D act on it
    CNoteTitle* menuTitleBar = nullptr;      // the bar whose pop-up menu or button was used last
    bool focusAfterLoad = false;             // the next loaded note takes the focus
    bool mailAfterLoad = false;              // the next loaded note is mailed
    bool deletingByKey = false;              // Ctrl+D is deleting a note: editors taking the focus meanwhile change nothing
    CHTMLNoteView* focusedDocWindow = nullptr; // the editor formatting commands go to
    int menusOpen = 0;                       // pop-up menus on screen (each runs the event loop)
    // A restore is moving files in the storage folder: nothing of the store
    // is written, and an end of the program waits for it.
    bool restoreRunning = false;
    bool closing = false;                    // the window is closing: nothing more is shown or loaded
    bool exitAfterRestore = false;           // the program was asked to end meanwhile

private:
    // With the note database gone from a store that has notes, asks whether
    // to put back its copy or rebuild it from the note files, and does so
    // (`loaded` then tells whether the store loaded). False when the store
    // stays without a database (the user chose neither, or was told why it
    // failed); true otherwise.
    bool OfferMissingDatabase(bool& loaded);

    // Files whose last write failed and whose failure the user has seen; a
    // file leaves the set when a write of it succeeds again.
    std::set<std::string> m_failingFiles;
    // Failures not told yet (file, reason), told together after the event that met them.
    std::vector<std::pair<std::string, std::string>> m_untoldFailures;
    bool m_failuresQueued = false;
};

// Counts a pop-up menu as open while it is on screen: its choice may act on
// the view it was opened from, which must stay as it is meanwhile.
class CMenuOpenScope {
public:
    explicit CMenuOpenScope(CAppContext& ctx) : m_ctx(ctx) { ++m_ctx.menusOpen; }
    ~CMenuOpenScope() { --m_ctx.menusOpen; }
    CMenuOpenScope(const CMenuOpenScope&) = delete;
    CMenuOpenScope& operator=(const CMenuOpenScope&) = delete;

private:
    CAppContext& m_ctx;
};
