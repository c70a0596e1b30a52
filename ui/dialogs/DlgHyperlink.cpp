/*
 * Builds the hyperlink dialog and turns its fields into HTML. The type choice is filled from
 * kHyperlinkTypes and the URL starts with the first entry of kHyperlinkPrefixes; changing the type
 * rewrites the URL through UrlForHyperlinkType. OK hands URL and name to HyperlinkHtml, which
 * reports a refusal through the given IUserMessages; only an accepted link is kept in m_html and
 * ends the dialog. AskHyperlink runs this modally and yields the HTML or nothing.
 */
#include "ui/dialogs/DlgHyperlink.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "notes/InsertHtml.h"

CDlgHyperlink::CDlgHyperlink(wxWindow* parent, IUserMessages& messages)
    : wxDialog(parent, wxID_ANY, "Create Hyperlink"), m_messages(messages)
{
    m_type = new wxChoice(this, IDC_TYPE);
    for (std::string_view type : kHyperlinkTypes)
        m_type->Append(wxString::FromUTF8(type.data(), type.size()));
    m_type->SetSelection(0);
    // The URL starts with the prefix at index 0, the same index as the type just selected.
    m_url = new wxTextCtrl(this, IDC_URL, wxString::FromUTF8(kHyperlinkPrefixes[0].data(), kHyperlinkPrefixes[0].size()));
    m_url->SetMinSize(wxSize(FromDIP(320), -1));
    m_name = new wxTextCtrl(this, IDC_NAME);

    auto* fields = new wxFlexGridSizer(2, FromDIP(wxSize(8, 8)));
    fields->AddGrowableCol(1);
    // Each call adds one row: the label in the left column, the control stretched in the growable
    // right one.
    const auto label = [this, fields](const wxString& text, wxWindow* control) {
        fields->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
        fields->Add(control, 1, wxEXPAND);
    };
    // Created in tab order: type, URL, name, then the buttons.
    label("&Type:", m_type);
    label("&URL:", m_url);
    label("&Name:", m_name);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(fields, 1, wxEXPAND | wxALL, FromDIP(12));
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(column);
    CentreOnParent();

    m_type->Bind(wxEVT_CHOICE, &CDlgHyperlink::OnTypeChanged, this);
    Bind(wxEVT_BUTTON, &CDlgHyperlink::OnOk, this, wxID_OK);
    // The URL edit starts with the focus and the caret after the prefix
    // (GTK selects an entry's text when it takes the focus: undo that after).
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        event.Skip();
        m_url->SetFocus();
        // CallAfter moves the caret only after GTK's select-on-focus has run, so the prefix is not
        // left selected.
        CallAfter([this] { m_url->SetInsertionPointEnd(); });
    });
    m_url->SetFocus();
    m_url->SetInsertionPointEnd();
}

void CDlgHyperlink::OnTypeChanged(wxCommandEvent&)
{
    const int type = m_type->GetSelection();
    // With no type selected the URL is left alone.
    if (type == wxNOT_FOUND)
        return;
    // The typed URL goes in with the new type's index and whatever comes back replaces it;
    // ChangeValue raises no text event.
    const std::string url = UrlForHyperlinkType(std::string(m_url->GetValue().utf8_str()), static_cast<size_t>(type));
    m_url->ChangeValue(wxString::FromUTF8(url));
    m_url->SetFocus();
    m_url->SetInsertionPointEnd();
}

void CDlgHyperlink::OnOk(wxCommandEvent&)
{
    std::string html;
    if (!HyperlinkHtml(std::string(m_url->GetValue().utf8_str()), std::string(m_name->GetValue().utf8_str()),
                       m_messages, html)) {
        m_url->SetFocus();
        // m_html keeps its value, empty until a link is accepted.
        return; // told why; the dialog stays
    }
    m_html = std::move(html);
    // Set before EndDialog so ShowModal returns wxID_OK.
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}

std::optional<std::string> AskHyperlink(wxWindow* parent, IUserMessages& messages)
{
    CDlgHyperlink dialog(parent, messages);
    // A wxID_OK result with empty HTML still counts as cancelled.
    if (dialog.ShowModal() != wxID_OK || dialog.Html().empty())
        return std::nullopt;
    return dialog.Html();
}
