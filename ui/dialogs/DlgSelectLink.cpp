/*
 * Builds the link-type dialog: two radio buttons in one group with Copy chosen first, and an OK
 * button that ends the dialog with wxID_OK. LinkType maps the Copy button's state through
 * SelectLinkAnswer, and AskLinkType returns that only when the dialog was not cancelled.
 */
#include "ui/dialogs/DlgSelectLink.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

#include "notes/InsertHtml.h"

CDlgSelectLink::CDlgSelectLink(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Please Select Link Type")
{
    // wxRB_GROUP starts the group, so the two buttons exclude each other.
    m_copy = new wxRadioButton(this, IDC_COPY, "&Copy file and create link", wxDefaultPosition, wxDefaultSize,
                               wxRB_GROUP);
    m_link = new wxRadioButton(this, IDC_LINK, "&Link to the original file location");
    m_copy->SetValue(true);

    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, "&Ok");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_copy, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    column->Add(m_link, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    column->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(12));
    SetSizerAndFit(column);
    CentreOnParent();
    m_copy->SetFocus();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        SetReturnCode(wxID_OK);
        EndDialog(wxID_OK);
    }, wxID_OK);
}

int CDlgSelectLink::LinkType() const
{
    // Only the Copy button is read; with two buttons in the group, Copy off means Link is on.
    return SelectLinkAnswer(m_copy->GetValue());
}

std::optional<int> AskLinkType(wxWindow* parent)
{
    CDlgSelectLink dialog(parent);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.LinkType();
}
