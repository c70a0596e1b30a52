#pragma once
#include <optional>
#include <string>
#include <wx/dialog.h>

class IUserMessages;
class wxChoice;
class wxCommandEvent;
class wxTextCtrl;

// "Create Hyperlink": a link type, its URL and the text shown. OK yields the
// link's HTML, or keeps the dialog open with the reason the URL is refused.
class CDlgHyperlink : public wxDialog {
public:
    enum { IDC_TYPE = 1036, IDC_URL = 1048, IDC_NAME = 1049 };

    // `messages` tells why OK was refused; it must outlive the dialog.
    CDlgHyperlink(wxWindow* parent, IUserMessages& messages);

    wxChoice* TypeChoice() const { return m_type; }
    wxTextCtrl* UrlEdit() const { return m_url; }
    wxTextCtrl* NameEdit() const { return m_name; }
    // The link OK accepted; empty until then.
    const std::string& Html() const { return m_html; }

private:
    void OnTypeChanged(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

    IUserMessages& m_messages;
    wxChoice* m_type = nullptr;
    wxTextCtrl* m_url = nullptr;
    wxTextCtrl* m_name = nullptr;
    std::string m_html;
};

// Shows the dialog; the link's HTML, or none when cancelled.
std::optional<std::string> AskHyperlink(wxWindow* parent, IUserMessages& messages);
