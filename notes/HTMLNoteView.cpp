#include "notes/HTMLNoteView.h"

#include <wx/textctrl.h>
#include <wx/window.h>

#include "app/AppContext.h"
#include "app/AppEvents.h"
#include "notes/HTMLListBox.h"
#include "notes/NoteLinks.h"
#include "notes/NotePane.h"
#include "platform/FileSystem.h"
#include "platform/wx/HtmlEngine.h"
#include "platform/wx/ShellLaunch.h"
#include "store/NoteDatabase.h"
#include "store/StoreUrl.h"
#include "tools/NoteTitle.h"

CHTMLNoteView::CHTMLNoteView(CNotePane& pane, wxWindow* parent) : m_pane(pane)
{
    CHtmlEngineEvents events;
    events.loaded = [this](const std::string& url) { OnNavigateComplete(url); };
    events.loadFailed = [this](const std::string& url) { OnLoadFailed(url); };
    events.navigating = [this](const std::string& url) { return OnBeforeNavigate(url); };
    events.linkClicked = [this](const std::string& url) { OnLinkClicked(url); };
    events.focused = [this] { OnActivateView(); };
    m_engine = std::make_unique<CHtmlEngine>(parent, std::move(events));
    m_engine->Window()->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        OnActivateView();
    });
}

CHTMLNoteView::~CHTMLNoteView()
{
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
    CNoteRecord* note = m_pane.Record();
    if (!note || ctx.database.NoteUrl(*note) != url)
        return;
    if (!note->m_collapsed)
        m_engine->SetDesignMode(note->m_editable == 1 && !ctx.ReadOnly());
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
    // Mailing a note that was not loaded yet comes with the mail feature.
    ctx.mailAfterLoad = false;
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
    CNoteRecord* note = m_pane.Record();
    if (note && NavigationStaysInNote(url) &&
        url.substr(0, url.find('#')) == m_pane.m_list.Context().database.NoteUrl(*note)) {
        m_engine->RunScript("location.hash = " + JsQuote(url.substr(url.find('#'))));
        return;
    }
    OpenWithDesktop(url);
}

void CHTMLNoteView::OnActivateView()
{
    m_pane.m_list.m_currentPane = &m_pane;
    // The click that brought the focus here keeps it: the title bar is
    // selected without taking the focus away from the editor.
    if (m_pane.m_titleBar)
        m_pane.m_titleBar->SelectTitleBar(false);
    m_pane.m_list.Context().focusedDocWindow = this;
}
