#include "notes/HTMLNoteView.h"

#include <wx/textctrl.h>
#include <wx/window.h>

#include "app/AppContext.h"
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
    m_engine = std::make_unique<CHtmlEngine>(parent, std::move(events));
    m_engine->Window()->Bind(wxEVT_SET_FOCUS, &CHTMLNoteView::OnActivateView, this);
}

CHTMLNoteView::~CHTMLNoteView()
{
    if (g_focusedDocWindow == this)
        g_focusedDocWindow = nullptr;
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
    const std::string path = PathFromFileUrl(url);
    if (!path.empty() && !TheDatabase().FileSystem().Exists(path)) {
        m_engine->ShowHtml(TheDatabase().NewNoteHtml(), url);
        return;
    }
    m_engine->Navigate(url);
}

void CHTMLNoteView::OnLoadFailed(const std::string& url)
{
    m_engine->ShowHtml(TheDatabase().NewNoteHtml(), url);
}

void CHTMLNoteView::OnNavigateComplete(const std::string& url)
{
    m_loading = false;
    m_pane.SetHasDocument(true);
    CNoteRecord* note = m_pane.Record();
    if (!note || TheDatabase().NoteUrl(*note) != url)
        return;
    if (!note->m_collapsed)
        m_engine->SetDesignMode(note->m_editable == 1);
    CHTMLListBox& list = m_pane.m_list;
    if (g_focusAfterLoad) {
        g_focusAfterLoad = false;
        g_focusedDocWindow = this;
        list.m_currentPane = &m_pane;
        list.ResizeEntry(url, list.ListHeight() + 2);
        list.ScrollToEntry(url);
        CNoteTitle* bar = m_pane.m_titleBar;
        if (bar && bar->TitleEdit()->GetValue() == "New Note") {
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
    g_mailAfterLoad = false;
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
    if (note && NavigationStaysInNote(url) && url.substr(0, url.find('#')) == TheDatabase().NoteUrl(*note)) {
        m_engine->RunScript("location.hash = " + JsQuote(url.substr(url.find('#'))));
        return;
    }
    OpenWithDesktop(url);
}

void CHTMLNoteView::OnActivateView(wxFocusEvent& event)
{
    event.Skip();
    m_pane.m_list.m_currentPane = &m_pane;
    // The click that brought the focus here keeps it: the title bar is
    // selected without taking the focus away from the editor.
    if (m_pane.m_titleBar)
        m_pane.m_titleBar->SelectTitleBar(false);
    g_focusedDocWindow = this;
}
