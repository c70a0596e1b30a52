#include "ui/views/HTMLNoteView.h"

#include <cstdio>
#include <sstream>
#include <thread>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/views/CommandTarget.h"
#include "ui/base/AppEvents.h"
#include "ui/views/NoteInsert.h"
#include <wx/frame.h>
#include "notes/InsertHtml.h"
#include "ui/views/HTMLListBox.h"
#include "notes/NoteLinks.h"
#include "ui/views/NotePane.h"
#include "notes/PictureFetch.h"
#include "platform/TextCodec.h"
#include "platform/FileSystem.h"
#include "platform/wx/HtmlEngine.h"
#include "ui/views/NoteTools.h"
#include "platform/wx/ShellLaunch.h"
#include "store/NoteDatabase.h"
#include "store/StoreUrl.h"
#include "ui/views/NoteTitle.h"

CHTMLNoteView::CHTMLNoteView(CNotePane& pane, wxWindow* parent) : m_pane(pane)
{
    CHtmlEngineEvents events;
    events.loaded = [this](const std::string& url) { OnNavigateComplete(url); };
    events.loadFailed = [this](const std::string& url) { OnLoadFailed(url); };
    events.navigating = [this](const std::string& url) { return OnBeforeNavigate(url); };
    events.linkClicked = [this](const std::string& url) { OnLinkClicked(url); };
    events.focused = [this] {
        m_pane.m_list.WakeTick();
        OnActivateView();
    };
    // A change is saved a few seconds later: the tick must come for it.
    events.changed = [this] { m_pane.m_list.WakeTick(); };
    events.key = [this](int key, int modifiers, bool down) { return OnKey(key, modifiers, down); };
    events.contextMenu = [this](int x, int y) { return OnShowContextMenu(x, y); };
    events.filesDropped = [this](const std::vector<std::string>& paths, int x, int y) {
        // Handled once the drag is over (the question of the link type runs
        // the event loop), and outside any script call's wait.
        CHtmlEngine::CallWhenNoScriptRuns(m_engine->Window(), [this, paths, x, y] { OnDropFiles(paths, x, y); });
    };
    events.pastedRemotePictures = [this] {
        // Not inside the page's message: the question to the page runs the event loop.
        CHtmlEngine::CallWhenNoScriptRuns(m_engine->Window(), [this] { OnPastedRemotePictures(); });
    };
    m_engine = std::make_unique<CHtmlEngine>(parent, std::move(events));
    m_engine->Window()->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        OnActivateView();
    });
}

CHTMLNoteView::~CHTMLNoteView()
{
    *m_alive = false;
    CAppContext& ctx = m_pane.m_list.Context();
    if (ctx.focusedDocWindow == this)
        ctx.focusedDocWindow = nullptr;
}

wxWindow* CHTMLNoteView::Window() const
{
    return m_engine->Window();
}

void CHTMLNoteView::Focus()
{
    m_engine->Focus();
}

void CHTMLNoteView::Navigate(const std::string& url)
{
    m_loading = true;
    // A note whose file is gone shows an empty page of the note's colours;
    // the user's typing then makes the file anew.
    CNoteDatabase& db = m_pane.m_list.Context().database;
    const std::string path = PathFromFileUrl(url);
    if (!path.empty() && !db.FileSystem().Exists(path)) {
        m_engine->ShowHtml(db.NewNoteHtml(), url);
        return;
    }
    m_engine->Navigate(url);
}

void CHTMLNoteView::OnLoadFailed(const std::string& url)
{
    m_engine->ShowHtml(m_pane.m_list.Context().database.NewNoteHtml(), url);
}

void CHTMLNoteView::OnNavigateComplete(const std::string& url)
{
    m_loading = false;
    m_pane.SetHasDocument(true);
    CHTMLListBox& list = m_pane.m_list;
    CAppContext& ctx = list.Context();
    const CNoteRecord* note = m_pane.Record();
    if (!note || ctx.database.NoteUrl(*note) != url)
        return;
    if (!note->m_collapsed && !m_engine->SetDesignMode(note->m_editable == 1 && !ctx.ReadOnly())) {
        // The page could not be asked: once more when no script call waits,
        // as the note is then (a locked note left editable would take keys).
        CHtmlEngine::CallWhenNoScriptRuns(Window(), [this, url] {
            const CNoteRecord* shown = m_pane.Record();
            CAppContext& c = m_pane.m_list.Context();
            if (m_loading || !shown || shown->m_collapsed || c.database.NoteUrl(*shown) != url)
                return;
            if (!m_engine->SetDesignMode(shown->m_editable == 1 && !c.ReadOnly()))
                std::fprintf(stderr, "quillnote: the note %s could not be %s\n", url.c_str(),
                             shown->m_editable == 1 ? "made editable" : "locked");
        });
    }
    m_pane.OfferRemotePictures(m_engine->ShowsRemotePictures() ? 0 : m_engine->RemotePictures());
    if (ctx.focusAfterLoad) {
        ctx.focusAfterLoad = false;
        ctx.focusedDocWindow = this;
        list.m_currentPane = &m_pane;
        list.ResizeEntry(url, list.ListHeight() + 2);
        list.ScrollToEntry(url);
        CNoteTitle* bar = m_pane.m_titleBar;
        if (bar && note->m_title == "New Note") {
            wxTextCtrl* edit = bar->TitleEdit();
            edit->SetFocus();
            edit->SelectAll();
            // The toolkit's own focus handling may move the selection: select once more after it.
            edit->CallAfter([edit] { edit->SelectAll(); });
        } else {
            Focus();
        }
    }
    // A note loaded to be mailed is mailed now.
    MailAfterLoad(ctx, m_pane);
    ReportAppEvent("loaded " + std::to_string(note->m_noteId));
}

bool CHTMLNoteView::OnBeforeNavigate(const std::string& url)
{
    if (m_loading)
        return true;
    OnLinkClicked(url);
    return false;
}

void CHTMLNoteView::OnLinkClicked(const std::string& url)
{
    // An anchor inside this very note scrolls the note; any other page,
    // even a local one with an anchor, would take the place of the note's
    // document and be saved into its file: it goes to the desktop.
    const CNoteRecord* note = m_pane.Record();
    if (note && NavigationStaysInNote(url) &&
        url.substr(0, url.find('#')) == m_pane.m_list.Context().database.NoteUrl(*note)) {
        // The click's message may come inside a script call's wait.
        CHtmlEngine::CallWhenNoScriptRuns(m_engine->Window(), [this, hash = url.substr(url.find('#'))] {
            if (!m_engine->RunScript("location.hash = " + JsQuote(hash)))
                std::fprintf(stderr, "quillnote: the note could not be scrolled to %s\n", hash.c_str());
        });
        return;
    }
    // A failure is told through TellOpenFailure.
    (void)OpenWithDesktop(url, TellOpenFailure(url));
}

bool CHTMLNoteView::CaretInList()
{
    // As the document last reported it: the key handlers must not wait for the page.
    const CFormatState& state = m_engine->FormatState();
    return state.bulletList || state.numberedList;
}

bool CHTMLNoteView::OnKey(int key, int modifiers, bool down)
{
    // A key typed here makes this note the one commands act on, should its
    // focus-in not have arrived (yet).
    CAppContext& ctx = m_pane.m_list.Context();
    if (down)
        m_pane.m_list.WakeTick(); // the user at work: the toolbar and the autosave follow
    if (down && (m_pane.m_list.m_currentPane != &m_pane || ctx.focusedDocWindow != this))
        OnActivateView();
    // Decided now, done once the key's own handling is over: a command may
    // reload or replace the very view the key arrived in.
    std::function<void()> action = down ? KeyDownAction(key, modifiers) : KeyUpAction(key, modifiers);
    if (!action)
        return false;
    // Outside any script call's wait too: the key may come inside one.
    CHtmlEngine::CallWhenNoScriptRuns(m_engine->Window(), std::move(action));
    return true;
}

// A key's command that is off does nothing, as its menu item would: its
// result is not needed here or in KeyUpAction.
std::function<void()> CHTMLNoteView::KeyDownAction(int key, int modifiers)
{
    CAppContext& ctx = m_pane.m_list.Context();
    const bool ctrl = modifiers == wxMOD_CONTROL;
    if (key == WXK_F1 && modifiers == wxMOD_NONE)
        return [&ctx] {
            if (ctx.commands)
                (void)ctx.commands->Run(ID_HELP);
        };
    // On to the next part of the window (or back), as everywhere in it.
    if (key == WXK_F6 && (modifiers == wxMOD_NONE || modifiers == wxMOD_SHIFT))
        return [&ctx, back = modifiers == wxMOD_SHIFT] {
            if (ctx.commands)
                (void)ctx.commands->Run(back ? ID_PREV_PANE : ID_NEXT_PANE);
        };
    // These act when the key comes up (whatever is still held by then).
    if (ctrl && (key == 'N' || key == 'H' || key == 'K' || key == 'D')) {
        m_pendingKeyUp = key;
        return [] {};
    }
    if (ctrl && key == 'F') {
        if (CaretInList())
            return [this, &ctx] { RunNoteCommand(ctx, *m_engine, "indent"); };
        return [&ctx] {
            if (ctx.commands)
                (void)ctx.commands->Run(ID_FIND);
        };
    }
    if (ctrl && key == 'B' && CaretInList())
        return [this, &ctx] { RunNoteCommand(ctx, *m_engine, "outdent"); };
    if (key == WXK_TAB && (modifiers == wxMOD_NONE || modifiers == wxMOD_SHIFT)) {
        const CNoteRecord* note = m_pane.Record();
        if (!note || note->m_editable != 1 || ctx.ReadOnly())
            return {}; // a locked note lets Tab move on
        const bool shift = modifiers == wxMOD_SHIFT;
        const bool inList = CaretInList();
        return [this, &ctx, shift, inList] {
            ctx.focusedDocWindow = this;
            if (inList)
                RunNoteCommand(ctx, *m_engine, shift ? "outdent" : "indent");
            else if (!shift && !m_pane.InsertHtmlAtCaret("&nbsp;&nbsp;&nbsp; "))
                TellNotDone(ctx, "The tab could not be typed into the note");
            Focus();
        };
    }
    return {};
}

std::function<void()> CHTMLNoteView::KeyUpAction(int key, int)
{
    if (key != m_pendingKeyUp)
        return {};
    m_pendingKeyUp = 0;
    CAppContext& ctx = m_pane.m_list.Context();
    switch (key) {
    case 'N':
        return [&ctx] {
            if (ctx.commands)
                (void)ctx.commands->Run(ID_NEW);
        };
    case 'K':
        return [&ctx] {
            if (ctx.commands)
                (void)ctx.commands->Run(ID_INSERT_HYPERLINK);
        };
    case 'H':
        return [this] {
            if (m_pane.m_titleBar)
                m_pane.m_titleBar->TitleEdit()->SetFocus();
        };
    case 'D':
        return [this, &ctx] {
            if (ctx.selectedTitleBar && m_pane.m_titleBar) {
                ctx.deletingByKey = true;
                m_pane.m_titleBar->OnDeleteNote();
                ctx.deletingByKey = false;
            }
        };
    default:
        return {};
    }
}

bool CHTMLNoteView::GrowTableAt(int x, int y)
{
    std::string out;
    return m_engine->RunScript(
               "(function(x, y){var e = document.elementFromPoint(x, y);"
               "var t = e && e.closest ? e.closest('table') : null; if (!t || !t.rows.length) return 0;"
               "var last = t.rows[t.rows.length - 1];"
               "var bg = last.cells.length ? last.cells[0].getAttribute('bgcolor') : null;"
               "var row = last.parentNode.insertRow(last.sectionRowIndex + 1);"
               "for (var i = 0; i < last.cells.length; i++) {var c = row.insertCell(-1);"
               " if (bg !== null) c.setAttribute('bgcolor', bg); c.innerHTML = '&nbsp;';}"
               "return 1;})(" + std::to_string(x) + ", " + std::to_string(y) + ")",
               &out) &&
           out == "1";
}

bool CHTMLNoteView::OnShowContextMenu(int x, int y)
{
    // Shown once the engine's own handling of the click is over, and
    // outside any script call's wait.
    CHtmlEngine::CallWhenNoScriptRuns(m_engine->Window(), [this, x, y] {
        CAppContext& ctx = m_pane.m_list.Context();
        const CNoteRecord* note = m_pane.Record();
        // A locked note is never changed, not even by a right click in a table.
        // False too when no table is under the click, the usual case.
        if (note && note->m_editable == 1 && !ctx.ReadOnly())
            (void)GrowTableAt(x, y);
        // The menu's commands act on this note; the window enables them by the
        // rules of the Edit menu's (Cut needs an unlocked note, Paste text to paste).
        OnActivateView();
        wxMenu menu;
        menu.Append(ID_NOTE_MENU_CUT, "Cut");
        menu.Append(ID_NOTE_MENU_COPY, "Copy");
        menu.Append(ID_NOTE_MENU_PASTE, "Paste");
        menu.Append(ID_NOTE_MENU_PASTE_PLAIN, "Paste as Plain Text");
        menu.Append(ID_NOTE_MENU_COPY_ALL, "Copy All");
        CMenuOpenScope open(ctx);
        m_engine->Window()->PopupMenu(&menu, x, y);
    });
    return true;
}

void CHTMLNoteView::OnActivateView()
{
    if (m_pane.m_list.Context().deletingByKey)
        return;
    m_pane.m_list.m_currentPane = &m_pane;
    // The click that brought the focus here keeps it: the title bar is
    // selected without taking the focus away from the editor.
    if (m_pane.m_titleBar)
        m_pane.m_titleBar->SelectTitleBar(false);
    m_pane.m_list.Context().focusedDocWindow = this;
}

void CHTMLNoteView::OnDropFiles(const std::vector<std::string>& paths, int x, int y)
{
    CAppContext& ctx = m_pane.m_list.Context();
    const CNoteRecord* note = m_pane.Record();
    if (!note || note->m_editable != 1 || ctx.ReadOnly() || m_loading)
        return; // a locked note takes no files
    OnActivateView();
    ctx.focusedDocWindow = this;
    Focus();
    // A page that cannot place the caret takes the files where it is.
    (void)m_engine->PlaceCaretAt(x, y);
    const std::optional<bool> copy = CopyForDroppedFiles(ctx.database.Settings().NoteLinkType(),
                                                         [&ctx] {
                                                             return ctx.askLinkType ? ctx.askLinkType()
                                                                                    : std::optional<int>();
                                                         });
    if (!copy || m_pane.m_list.m_currentPane != &m_pane || m_pane.Record() != note)
        return;
    InsertFilesAtCaret(ctx, m_pane, paths, *copy);
    if (m_pane.m_list.m_currentPane == &m_pane && m_pane.Record() == note)
        m_pane.Save(true);
}

void CHTMLNoteView::OnPastedRemotePictures()
{
    // Not from inside another script call's wait, whose answer this call would take.
    if (CHtmlEngine::ScriptDepth() > 0) {
        CHtmlEngine::CallWhenNoScriptRuns(m_engine->Window(), [this] { OnPastedRemotePictures(); });
        return;
    }
    CAppContext& ctx = m_pane.m_list.Context();
    const CNoteRecord* note = m_pane.Record();
    if (!note || ctx.ReadOnly() || !m_pane.HasDocument())
        return;
    // The pictures' addresses not asked for before in this document, one a line.
    std::string listed;
    if (!m_engine->RunScript("(function(){ var asked = window.qnAskedPictures = window.qnAskedPictures || {};"
                             " var out = []; for (var i = 0; i < document.images.length; ++i) {"
                             " var s = document.images[i].src;"
                             " if (/^https?:/i.test(s) && !asked[s] && out.length < 50) { asked[s] = 1; out.push(s); } }"
                             " return out.join('\\n'); })()",
                             &listed) ||
        listed.empty())
        return;
    std::vector<std::string> urls;
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            urls.push_back(line);
    struct CResult {
        std::string url, error;
        std::optional<CFetchedPicture> picture;
    };
    const NoteId id = note->m_noteId;
    std::weak_ptr<bool> alive = m_alive;
    // Fetched away from the window; the answers come back on its thread.
    std::thread([this, alive, urls, id] {
        std::vector<CResult> results;
        for (const std::string& url : urls) {
            CResult result{url, {}, {}};
            result.picture = FetchPicture(url, result.error);
            results.push_back(std::move(result));
        }
        wxTheApp->CallAfter([this, alive, id, results = std::move(results)] {
            if (!alive.lock() || !*alive.lock())
                return;
            CAppContext& ctx = m_pane.m_list.Context();
            const CNoteRecord* shown = m_pane.Record();
            // Another note in the pane by now: the pictures stay where they
            // were, and the note offers to show them when it is shown.
            if (!shown || shown->m_noteId != id || !m_pane.HasDocument() || ctx.ReadOnly())
                return;
            CNoteDatabase& db = ctx.database;
            IFileSystem& fs = db.FileSystem();
            const std::string binUrl = FileUrlFromPath(db.BinFolder()) + "/";
            std::string script = "(function(map){ for (var i = 0; i < document.images.length; ++i) {"
                                 " var img = document.images[i], to = map[img.src];"
                                 " if (to) { img.src = to; img.removeAttribute('srcset'); } } })({";
            std::string failures;
            int fetched = 0;
            for (const CResult& result : results) {
                std::string error = result.error;
                if (result.picture) {
                    const std::string name = FetchedPictureName(id, result.url, result.picture->extension,
                                                                [&](const std::string& candidate) {
                                                                    return fs.Exists(JoinPath(db.BinFolder(), candidate));
                                                                });
                    if (fs.WriteFileAtomic(JoinPath(db.BinFolder(), name), result.picture->bytes)) {
                        script += (fetched++ ? "," : "") + JsQuote(result.url) + ":" + JsQuote(binUrl + name);
                        continue;
                    }
                    error = fs.LastError();
                }
                std::fprintf(stderr, "quillnote: the pasted picture %s was not fetched: %s\n",
                             EscapeControls(result.url).c_str(), error.c_str());
                failures += failures.empty() ? result.url : ", " + result.url;
            }
            if (fetched > 0)
                ReplacePicturesWhenFree(script + "})");
            if (!failures.empty() && ctx.mainFrame)
                ctx.mainFrame->SetStatusText(wxString::FromUTF8("Pictures not fetched (the note offers them when "
                                                                "shown again): " + failures),
                                             0);
        });
    }).detach();
}

void CHTMLNoteView::ReplacePicturesWhenFree(const std::string& script)
{
    if (CHtmlEngine::ScriptDepth() > 0) {
        CHtmlEngine::CallWhenNoScriptRuns(m_engine->Window(), [this, script] { ReplacePicturesWhenFree(script); });
        return;
    }
    if (!m_engine->RunScript(script))
        std::fprintf(stderr, "quillnote: the fetched pictures could not be put into the note\n");
}

