#pragma once
#include <optional>
#include <string>
#include <wx/dialog.h>

class CAppContext;
class wxButton;
class wxStaticBitmap;
class wxTextCtrl;

// "Insert Picture": a picture file, chosen by name or with Browse, shown in
// a small preview. OK is offered once the name is that of a file.
class CDlgPicture : public wxDialog {
public:
    enum { IDC_PATH = 1200, IDC_BROWSE = 1201, IDC_PREVIEW = 1202 };

    CDlgPicture(wxWindow* parent, CAppContext& ctx);

    wxTextCtrl* PathEdit() const { return m_path; }
    // The file named now, trimmed; empty when there is none.
    std::string Path() const;
    // True when the preview shows the named file as a picture.
    bool PreviewShown() const { return m_previewShown; }

    // The file-open filter: pictures first, then everything.
    static const char* Filter();

private:
    void OnBrowse(wxCommandEvent& event);
    void UpdatePreview();

    CAppContext& m_ctx;
    wxTextCtrl* m_path = nullptr;
    wxButton* m_browse = nullptr;
    wxStaticBitmap* m_preview = nullptr;
    wxButton* m_ok = nullptr;
    bool m_previewShown = false;
};

// Shows the dialog; the picture file chosen, or none when cancelled.
std::optional<std::string> AskPicture(CAppContext& ctx, wxWindow* parent);
