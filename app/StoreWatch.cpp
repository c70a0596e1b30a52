#include "app/StoreWatch.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>

#include "app/AppContext.h"
#include "app/MainFrame.h"
#include "app/OrganiseCommands.h"
#include "notes/HTMLListBox.h"
#include "notes/NotePane.h"
#include "notes/NoteTab.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"
#include "platform/wx/HtmlEngine.h"
#include "reminders/ReminderWindow.h"
#include "store/NoteDatabase.h"

namespace {

std::string ConflictTitle(const std::string& title, int64_t now)
{
    std::tm local{};
    char when[32] = "";
    if (ToLocalTime(now, local))
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    return title + " (conflicting copy " + when + ")";
}

// Told once the current event is over: a conflict is found in the middle of
// a save, which may be in the middle of anything.
void TellLater(CAppContext& ctx, std::string text)
{
    std::fprintf(stderr, "quillnote: %s\n", text.c_str());
    if (!ctx.mainFrame)
        return;
    ctx.mainFrame->CallAfter([&ctx, text = std::move(text)] {
        ctx.messages.ShowMessage(text, "Warning", MsgButtons::Ok, MsgIcon::Warning);
    });
}

// The fields of a note that a copy of it takes.
struct CNoteOrigin {
    NoteId id = 0;
    std::string title;
    TagSlots tags{};
    uint32_t height = 100;
    uint8_t priority = 3;

    explicit CNoteOrigin(const CNoteRecord& note)
        : id(note.m_noteId), title(note.m_title), tags(note.m_tagIds), height(note.m_height),
          priority(note.m_priority)
    {
    }
};

bool KeepAsNewNote(CAppContext& ctx, const CNoteOrigin& origin, const std::string& html, const std::string& text)
{
    CNoteDatabase& db = ctx.database;
    const std::string title = ConflictTitle(origin.title, db.Clock().Now());
    CNoteRecord tmpl;
    tmpl.m_title = title;
    tmpl.m_tagIds = origin.tags;
    tmpl.m_height = origin.height;
    const std::string changed = "Another program changed the note \"" + origin.title +
                                "\" while you were typing in it.\n\nQuillnote shows the note as the other program "
                                "left it, and keeps what you typed ";
    if (const CNoteRecord* copy = db.CreateNote(tmpl)) {
        db.SetNotePriority(*copy, origin.priority);
        const bool written = WriteNoteFiles(ctx, *copy, db.NoteFilePath(copy->m_noteId), html, text);
        (void)ctx.SaveDatabase();
        if (written) {
            TellLater(ctx, changed + "in the new note \"" + title + "\".");
            return true;
        }
    }
    // No note could be made (the database cannot be written): the text goes
    // to a page of its own, which recovering the database lists.
    const std::string bytes = EncodeUtf16File(PrepareNoteHtmlForSave(html, db.BinFolderUrl(), std::nullopt));
    const int64_t now = db.Clock().Now();
    for (int i = 0; i < 1000; ++i) {
        const std::string path = db.NoteFilePath(now + i);
        if (db.FindNoteById(now + i) || !db.FileSystem().CreateNewFile(path, bytes))
            continue;
        TellLater(ctx, changed + "in the file\n" + path + "\n\nRecover Note Database lists it as a note.");
        return false;
    }
    TellLater(ctx, changed + "nowhere: it could not be written. It is copied here:\n\n" + text);
    return false;
}

} // namespace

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

bool CStoreChangeHandler::Check()
{
    CAppContext& ctx = m_ctx;
    if (!ctx.mainFrame || !ctx.noteList || !ctx.noteTab || ctx.closing)
        return false;
    if (m_dialogs->AnyOpen() || ctx.menusOpen > 0 || !ctx.mainFrame->IsEnabled() || wxWindow::GetCapture())
        return false;
    const StoreChanges changes = ctx.storeWatcher.Poll();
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
        ctx.noteList->AddTickHandler([handler](int) { (void)handler->Check(); });
    }
}

bool PageChangedOutside(CAppContext& ctx, const std::string& path)
{
    const std::optional<FileStamp> known = ctx.fileSystem.KnownStamp(path);
    FileStamp now;
    FileInfo info;
    // A page never seen, or gone, or no file any more, is not someone else's
    // version of the note: the save writes it again or says why it cannot.
    return known && ctx.fileSystem.Stat(path, now) && !(now == *known) && ctx.fileSystem.Inspect(path, info) &&
           info.kind == FileKind::File;
}

bool KeepTypedTextAsNewNote(CAppContext& ctx, const CNoteRecord& original, const std::string& html,
                            const std::string& text)
{
    const bool kept = KeepAsNewNote(ctx, CNoteOrigin(original), html, text);
    // Not inside a script call's wait: the notes listed would change under
    // the one being asked.
    if (ctx.mainFrame)
        CHtmlEngine::CallWhenNoScriptRuns(ctx.mainFrame, [&ctx] {
            if (ctx.noteTab)
                ctx.noteTab->ReloadKeepingNote();
        });
    return kept;
}
