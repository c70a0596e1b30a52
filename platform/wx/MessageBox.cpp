/*
 * Builds a modal message dialog by hand: the MsgIcon and MsgButtons kinds choose the art and the
 * wx button flags, the icon, wrapped text and a standard button row are laid out, and the same
 * flags set which buttons answer Enter and Escape.
 */
#include "platform/wx/MessageBox.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

namespace {

// An unlisted value falls through to the information icon.
wxArtID ArtOf(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Question: return wxART_QUESTION;
    case MsgIcon::Warning: return wxART_WARNING;
    case MsgIcon::Error: return wxART_ERROR;
    case MsgIcon::Information: break;
    }
    return wxART_INFORMATION;
}

// Ok, and any unlisted value, give a lone OK button.
long ButtonFlags(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OkCancel: return wxOK | wxCANCEL;
    case MsgButtons::YesNo: return wxYES_NO;
    case MsgButtons::YesNoCancel: return wxYES_NO | wxCANCEL;
    case MsgButtons::Ok: break;
    }
    return wxOK;
}

} // namespace

CMessageBox::CMessageBox(wxWindow* parent, const std::string& text, const std::string& caption, MsgButtons buttons,
                         MsgIcon icon)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_message(wxString::FromUTF8(text)), m_icon(icon)
{
    // The program's own icon for the window list, owned or not.
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr))
        SetIcons(top->GetIcons());
    // Spacing in DIP: 12 here becomes 24 pixels on a display at twice the base density.
    const int gap = FromDIP(12);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmapBundle(ArtOf(icon), wxART_MESSAGE_BOX)), 0,
             wxALIGN_TOP | wxRIGHT, gap);
    auto* label = new wxStaticText(this, wxID_ANY, m_message);
    // The text wraps at 440 DIP, so a long message makes the box taller rather than wider.
    label->Wrap(FromDIP(440));
    row->Add(label, 1, wxALIGN_CENTER_VERTICAL);

    const long flags = ButtonFlags(buttons);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(row, 1, wxEXPAND | wxALL, gap);
    outer->Add(CreateStdDialogButtonSizer(flags), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizerAndFit(outer);

    // YesNo: Enter gives Yes, Escape gives No; YesNoCancel: Escape gives Cancel; Ok: both give OK.
    const bool yesNo = (flags & wxYES_NO) != 0;
    SetAffirmativeId(yesNo ? wxID_YES : wxID_OK);
    SetEscapeId((flags & wxCANCEL) ? wxID_CANCEL : yesNo ? wxID_NO : wxID_OK);
    // Yes and No end the box with their own answer, whichever is the escape.
    for (int id : {wxID_YES, wxID_NO})
        Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); }, id);
    // The affirmative button becomes the default for Enter and takes the focus.
    if (auto* first = dynamic_cast<wxButton*>(FindWindow(GetAffirmativeId()))) {
        first->SetDefault();
        first->SetFocus();
    }
    if (parent)
        CentreOnParent();
    else
        Centre();
}
