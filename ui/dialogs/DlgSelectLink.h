#pragma once
#include <optional>
#include <wx/dialog.h>

class wxRadioButton;

// "Please Select Link Type": copy the files into the note's store, or link
// them where they lie.
class CDlgSelectLink : public wxDialog {
public:
    enum { IDC_COPY = 1062, IDC_LINK = 1063 };

    explicit CDlgSelectLink(wxWindow* parent);

    wxRadioButton* CopyButton() const { return m_copy; }
    wxRadioButton* LinkButton() const { return m_link; }
    // The link type chosen: kLinkTypeCopy or kLinkTypeLink.
    int LinkType() const;

private:
    wxRadioButton* m_copy = nullptr;
    wxRadioButton* m_link = nullptr;
};

// Shows the dialog; the link type chosen (kLinkTypeCopy or kLinkTypeLink),
// or none when cancelled.
std::optional<int> AskLinkType(wxWindow* parent);
