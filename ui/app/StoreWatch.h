#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/wx/ReadyWatch.h"
#include "store/StoreWatcher.h"

class CAppContext;

// The window's side of watching the storage folder: when a synchronising
// tool or another machine changes the store while the window shows it, the
// window shows the change, and nothing typed is lost.
//
// - The database, the settings or the reminders' file changed: the store is
//   read again and the views rebuilt on the same tab and note. What was typed
//   and not yet saved is written into its note afterwards, or kept as a new
//   note when the note itself changed or went meanwhile.
// - A note's page changed: an unchanged editor shows the new page; one with
//   typed text keeps that text as a new note, then shows the new page.
// Nothing is done while a dialog is open or the mouse is held; it waits
// until the dialog closes.
class CStoreChangeHandler {
public:
    explicit CStoreChangeHandler(CAppContext& ctx);
    ~CStoreChangeHandler();
    CStoreChangeHandler(const CStoreChangeHandler&) = delete;
    CStoreChangeHandler& operator=(const CStoreChangeHandler&) = delete;

    // Looks for changes now (on the note list's tick, which the system wakes
    // when the folder changes); true when it acted on one.
    bool Check();
    // The milliseconds until the tick must look again: a quarter second
    // while changes are being written or wait for a dialog to close; else
    // none before the folder changes.
    int NextTickMs() const;
    // How many times the store was read again for a change made outside.
    int Reloads() const { return m_reloads; }
    // How many notes' pages were shown again for a change made outside.
    int PagesShownAgain() const { return m_pagesShownAgain; }

private:
    class CModalDialogs;
    void ReloadStore(const StoreChanges& changes);
    void ShowChangedPages(const std::vector<std::string>& pages);

    // Wakes the tick when the storage folder changes.
    void WatchFolder();

    CAppContext& m_ctx;
    std::unique_ptr<CModalDialogs> m_dialogs;
    CReadyWatch m_folderReady;
    bool m_unread = false; // the folder changed and was not read yet
    int m_reloads = 0;
    int m_pagesShownAgain = 0;
};

// Makes the context's handler and hangs it on the note list's tick.
void WatchStoreChanges(CAppContext& ctx);
