#pragma once
#include <string>
#include <wx/dialog.h>

#include "platform/UserMessages.h"

// A message box as the desktop shows any other window: its caption as the
// window's title, the icon of its kind beside the text, and its buttons.
// (GTK's own message dialog shows no icon, and wx gives it no title when
// the caption is "Message".) Made whole when constructed; ShowModal answers
// wxID_OK, wxID_CANCEL, wxID_YES or wxID_NO. Escape and the close box
// answer Cancel, or No when there is no Cancel, or OK when OK is all.
class CMessageBox : public wxDialog {
public:
    CMessageBox(wxWindow* parent, const std::string& text, const std::string& caption, MsgButtons buttons,
                MsgIcon icon);

    const wxString& Message() const { return m_message; }
    MsgIcon Kind() const { return m_icon; }

private:
    wxString m_message;
    MsgIcon m_icon;
};
