#include "ui/app/StoreWatch.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>

#include "ui/base/AppContext.h"
#include "ui/app/MainFrame.h"
#include "ui/views/ViewSet.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "ui/views/OutsideChanges.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"
#include "platform/wx/HtmlEngine.h"
#include "ui/reminders/ReminderWindow.h"
#include "store/NoteDatabase.h"


// The dialogs open now: while one is, the views may be in use by it, and the
// store is not read again under it.
class CStoreChangeHandler::CModalDialogs : public wxModalDialogHook {
public:
    CModalDialogs() { Register(); }
    bool AnyOpen()
    {
        // A dialog answered by another hook is never shown nor exited.
        std::erase_if(m_open, [](const wxWeakRef<wxDialog>& dialog) { return !dialog; });
        return !m_open.empty();
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        m_open.emplace_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        std::erase_if(m_open, [dialog](const wxWeakRef<wxDialog>& open) { return !open || open.get() == dialog; });
    }

private:
    std::vector<wxWeakRef<wxDialog>> m_open;
};

CStoreChangeHandler::CStoreChangeHandler(CAppContext& ctx)
    : m_ctx(ctx), m_dialogs(std::make_unique<CModalDialogs>())
{
}

CStoreChangeHandler::~CStoreChangeHandler() = default;

void CStoreChangeHandler::WatchFolder()
{
    const int fd = m_ctx.storeWatcher.ReadyHandle();
    if (fd == m_folderReady.Watched())
        return;
    CAppContext& ctx = m_ctx;
    m_folderReady.Watch(fd, [this, &ctx] {
        m_unread = true;
        if (ctx.noteList)
            ctx.noteList->WakeTick();
    });
}

int CStoreChangeHandler::NextTickMs() const
{
    return m_unread || m_ctx.storeWatcher.Pending() ? CHTMLListBox::kTickMs : CHTMLListBox::kIdleMs;
}

bool CStoreChangeHandler::Check()
{
    CAppContext& ctx = m_ctx;
    if (!ctx.mainFrame || !ctx.noteList || !ctx.noteTab || ctx.closing)
        return false;
    // The watch is made anew with each store loaded.
    WatchFolder();
    if (m_dialogs->AnyOpen() || ctx.menusOpen > 0 || !ctx.mainFrame->IsEnabled() || wxWindow::GetCapture())
        return false;
    m_unread = false;
    const StoreChanges changes = ctx.storeWatcher.Poll();
    WatchFolder(); // read: the next change wakes the tick again
    if (!changes.Any())
        return false;
    if (changes.StoreFiles())
        ReloadStore(changes);
    else
        ShowChangedPages(changes.pages);
    return true;
}

void CStoreChangeHandler::ReloadStore(const StoreChanges& changes)
{
    CAppContext& ctx = m_ctx;
    CNoteDatabase& db = ctx.database;
    auto changedHere = [&](const std::string& path) {
        return std::find(changes.pages.begin(), changes.pages.end(), path) != changes.pages.end() ||
               PageChangedOutside(ctx, path);
    };
    // What was typed into the notes on screen and not saved yet, written
    // after the store is read again: into the note when it is still there
    // and its page unchanged, as a note of its own otherwise.
    struct CTyped {
        CNoteOrigin origin;
        std::string path;
        CHtmlEngine::CPageText page;
        bool pageChanged;
    };
    std::vector<CTyped> typed;
    auto keepTyped = [&](const CTyped& t) {
        const CNoteRecord* note = db.FindNoteById(t.origin.id);
        if (note && !note->m_deleted && !t.pageChanged && !ctx.ReadOnly()) {
            db.TouchNote(*note);
            (void)ctx.SaveDatabase();
            (void)WriteNoteFiles(ctx, *note, t.path, t.page.html, t.page.text);
        } else {
            (void)KeepAsNewNote(ctx, t.origin, t.page.html, t.page.text);
        }
    };
    // The note on screen keeps its editor: what is typed while the store is
    // read goes on into the same page at the same caret.
    const NoteListEntry* visible = ctx.noteList->FirstVisibleEntry();
    const NoteId shownNote = visible && visible->record ? visible->record->m_noteId : 0;
    CNotePane* heldPane = visible && visible->pane && visible->pane->HasDocument() ? visible->pane : nullptr;
    std::optional<CNoteOrigin> heldOrigin;
    std::string heldPath, heldUrl;
    if (heldPane && heldPane->Record()) {
        heldOrigin.emplace(*heldPane->Record());
        heldPath = heldPane->m_filePath;
        heldUrl = visible->url;
        ctx.noteList->HoldPane(heldUrl);
    }
    // The held pane's changes taken now, when it cannot go on.
    auto takeHeld = [&](bool pageChanged) {
        CNotePane* pane = ctx.noteList->HeldPane();
        CHtmlEngine* engine = pane ? pane->Engine() : nullptr;
        if (engine && heldOrigin && !ctx.ReadOnly() && engine->IsDirty())
            if (std::optional<CHtmlEngine::CPageText> page = engine->TakeChanges())
                typed.push_back({*heldOrigin, heldPath, std::move(*page), pageChanged});
        (void)ctx.noteList->EndHold();
    };
    for (NoteListEntry* entry : ctx.noteList->VisibleEntries()) {
        CNotePane* pane = entry->pane;
        CHtmlEngine* engine = pane ? pane->Engine() : nullptr;
        if (pane == heldPane || !engine || !pane->HasDocument() || !pane->Record() || ctx.ReadOnly() ||
            !engine->IsDirty())
            continue;
        if (std::optional<CHtmlEngine::CPageText> page = engine->TakeChanges())
            typed.push_back({CNoteOrigin(*pane->Record()), pane->m_filePath, std::move(*page),
                             changedHere(pane->m_filePath)});
    }
    // The tab and the note on screen stay on screen.
    const CTabRecord* userTab = ctx.noteTab->CurrentUserTab();
    const std::string tabName = userTab ? userTab->m_name : std::string();
    const bool hadFocus = ctx.focusedDocWindow != nullptr;

    auto afterLoad = [&] {
        if (heldOrigin) {
            const CNoteRecord* note = db.FindNoteById(heldOrigin->id);
            const bool pageChanged = changedHere(heldPath);
            if (!note || note->m_deleted || pageChanged || ctx.ReadOnly())
                takeHeld(pageChanged);
        }
        for (const CTyped& t : typed)
            keepTyped(t);
        typed.clear();
        CTabList& tabs = db.Tabs();
        const auto tab = std::find_if(tabs.begin(), tabs.end(),
                                      [&tabName](const CTabRecord& tab) { return tab.m_name == tabName; });
        if (!tabName.empty() && tab != tabs.end()) {
            tabs.SetCurrent(CNoteTab::kSearch + 1 + static_cast<int32_t>(tab - tabs.begin()));
            tabs.SetCurrentNote(*tab, shownNote);
        } else {
            db.Tabs().SetCurrent(CNoteTab::kAllNotes);
            db.Tabs().SetDefaultTabCurrentNote(shownNote);
        }
    };
    std::fprintf(stderr, "quillnote: the notes were changed by another program; reading them again\n");
    ::ReloadStore(ctx, db.StorageFolder(), afterLoad, false);
    if (ctx.noteList->HeldPane()) {
        // The note is there but no longer listed in this tab: what was typed goes into its file.
        takeHeld(false);
        for (const CTyped& t : typed)
            keepTyped(t);
        ctx.focusAfterLoad = hadFocus;
    } else if (ctx.noteList->EndHold()) {
        // The same editor goes on; what it holds is written now, as a reload
        // ends with every note on disk.
        if (NoteListEntry* shown = ctx.noteList->FindEntry(heldUrl); shown && shown->pane)
            shown->pane->Save(false);
    } else {
        ctx.focusAfterLoad = hadFocus;
    }
    if (ctx.reminders)
        ctx.reminders->RemindersChanged();
    ++m_reloads;
}

void CStoreChangeHandler::ShowChangedPages(const std::vector<std::string>& pages)
{
    CAppContext& ctx = m_ctx;
    std::vector<CNotePane*> shownAgain;
    bool keptTyped = false;
    for (NoteListEntry* entry : ctx.noteList->VisibleEntries()) {
        CNotePane* pane = entry->pane;
        if (!pane || !pane->HasDocument() || !pane->Record() ||
            std::find(pages.begin(), pages.end(), pane->m_filePath) == pages.end())
            continue;
        CHtmlEngine* engine = pane->Engine();
        if (engine && !ctx.ReadOnly() && engine->IsDirty()) {
            const CNoteOrigin origin(*pane->Record());
            if (std::optional<CHtmlEngine::CPageText> page = engine->TakeChanges()) {
                (void)KeepAsNewNote(ctx, origin, page->html, page->text);
                keptTyped = true;
            }
            engine->ClearDirty(); // the page on disk is the other program's now
        }
        // Each call to the engine runs the event loop: the program may have
        // been told to end meanwhile (a signal, the session's end).
        if (ctx.closing)
            return;
        shownAgain.push_back(pane);
    }
    if (ctx.closing || !ctx.noteTab)
        return;
    if (keptTyped) {
        // The list takes the new note; every pane is shown from its file.
        ctx.noteTab->ReloadKeepingNote();
    } else {
        for (CNotePane* pane : shownAgain)
            pane->Load();
    }
    m_pagesShownAgain += static_cast<int>(shownAgain.size());
}

void WatchStoreChanges(CAppContext& ctx)
{
    ctx.storeChanges = std::make_unique<CStoreChangeHandler>(ctx);
    if (ctx.noteList) {
        CStoreChangeHandler* handler = ctx.storeChanges.get();
        ctx.noteList->AddTickHandler([handler](int) {
            (void)handler->Check(); // it shows what it did
            return handler->NextTickMs();
        });
    }
}
