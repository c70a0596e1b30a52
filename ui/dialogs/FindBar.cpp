#include "ui/dialogs/FindBar.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/base/AppContext.h"
#include "ui/views/CommandTarget.h"
#include <wx/frame.h>
#include "ui/views/NotePane.h"
#include "platform/wx/HtmlEngine.h"
#include "store/NoteRecord.h"

namespace {

constexpr const char* kFindBarName = "quillnote-find";

// The engine of the note to search: the current one, loaded and expanded.
CHtmlEngine* SearchedEngine(CAppContext& ctx)
{
    CNotePane* pane = CommandPane(ctx);
    const CNoteRecord* note = pane ? pane->Record() : nullptr;
    return note && note->m_collapsed != 1 ? pane->Engine() : nullptr;
}

} // namespace

CFindBar::CFindBar(CAppContext& ctx)
    : wxDialog(ctx.mainFrame, wxID_ANY, "Find", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX,
               kFindBarName),
      m_ctx(ctx)
{
    m_text = new wxTextCtrl(this, IDC_TEXT, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_text->SetMinSize(wxSize(FromDIP(220), -1));
    m_next = new wxButton(this, IDC_NEXT, "&Next");
    m_previous = new wxButton(this, IDC_PREVIOUS, "&Previous");
    m_matchCase = new wxCheckBox(this, IDC_MATCH_CASE, "Match &case");
    m_count = new wxStaticText(this, IDC_COUNT, wxEmptyString);
    // Room for the longest count, so that the bar does not jump as it changes.
    m_count->SetMinSize(wxSize(std::max(GetTextExtent("0000 matches").x, GetTextExtent("0000 of 0000").x), -1));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const int gap = FromDIP(6);
    row->Add(new wxStaticText(this, wxID_ANY, "&Find:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(m_text, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(m_next, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(m_previous, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(m_matchCase, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(m_count, 0, wxALIGN_CENTER_VERTICAL);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(row, 1, wxEXPAND | wxALL, FromDIP(8));
    SetSizerAndFit(outer);

    // Each new text searches again from the top of the note.
    m_text->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Search(false); });
    m_matchCase->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Search(false); });
    m_next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { FindAgain(false); });
    m_previous->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { FindAgain(true); });
    Bind(wxEVT_CHAR_HOOK, &CFindBar::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (!event.CanVeto()) {
            Destroy();
            return;
        }
        event.Veto();
        CloseBar();
    });
}

CFindBar* CFindBar::Of(CAppContext& ctx)
{
    if (!ctx.mainFrame)
        return nullptr;
    return dynamic_cast<CFindBar*>(wxWindow::FindWindowByName(kFindBarName, ctx.mainFrame));
}

CFindBar* CFindBar::Open(CAppContext& ctx)
{
    CFindBar* bar = Of(ctx);
    if (!bar) {
        bar = new CFindBar(ctx);
        // At the bottom right of the main window, over the note's text
        // rather than its title bar.
        if (ctx.mainFrame) {
            const wxSize client = ctx.mainFrame->GetClientSize();
            const wxSize size = bar->GetSize();
            const wxPoint corner(client.x - size.x - bar->FromDIP(24), client.y - size.y - bar->FromDIP(24));
            bar->Move(ctx.mainFrame->ClientToScreen(wxPoint(std::max(0, corner.x), std::max(0, corner.y))));
        }
    }
    bar->Show();
    bar->Raise();
    bar->m_text->SetFocus();
    bar->m_text->SelectAll();
    // A bar opened again shows the current note's matches.
    if (!bar->m_text->IsEmpty())
        bar->Search(false);
    return bar;
}

void CFindBar::Search(bool backwards)
{
    // Typed while a script call waits: the search asks the page too, once
    // that call is over.
    if (CHtmlEngine::ScriptDepth() > 0) {
        CHtmlEngine::CallWhenNoScriptRuns(this, [this, backwards] { Search(backwards); });
        return;
    }
    CHtmlEngine* engine = SearchedEngine(m_ctx);
    m_current = 0;
    if (!engine) {
        m_matches = -1;
        ShowCount();
        return;
    }
    const std::string text(m_text->GetValue().utf8_str());
    const CHtmlEngine::CFindResult found = engine->Find(text, backwards, m_matchCase->GetValue());
    m_matches = text.empty() ? -1 : found.count;
    m_current = found.current;
    ShowCount();
}

void CFindBar::FindAgain(bool backwards)
{
    Search(backwards);
}

void CFindBar::CloseBar()
{
    if (CHtmlEngine* engine = SearchedEngine(m_ctx))
        engine->Find(std::string(), false, false); // clears the highlight
    m_matches = -1;
    m_current = 0;
    ShowCount();
    Hide();
    FocusDocument(m_ctx);
}

std::string CFindBar::CountText() const
{
    if (m_matches < 0)
        return {};
    if (m_matches == 0)
        return "No matches";
    if (m_current > 0)
        return std::to_string(m_current) + " of " + std::to_string(m_matches);
    return m_matches == 1 ? "1 match" : std::to_string(m_matches) + " matches";
}

void CFindBar::ShowCount()
{
    m_count->SetLabel(wxString::FromUTF8(CountText()));
}

void CFindBar::OnCharHook(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
        CloseBar();
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // Enter in the text box or on the check box searches; on a button it presses it.
        if (FindFocus() == m_text || FindFocus() == m_matchCase) {
            FindAgain(event.ShiftDown());
            return;
        }
        break;
    default:
        break;
    }
    event.Skip();
}
