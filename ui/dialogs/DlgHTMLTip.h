#pragma once
#include <memory>
#include <string>
#include <wx/dialog.h>

class CAppContext;
class CHtmlEngine;
class wxCheckBox;

// "Tip of the Day": one tip page at a time from the program's Tips folder,
// in turn, with "Next Tip" and "Show tips at startup". Closing (Close or
// Escape) stores the check box and the next tip's number in the settings.
class CDlgHTMLTip : public wxDialog {
public:
    enum ControlId { IdShowAtStartup = 1024, IdTipFrame = 1111, IdNextTip = 1113 };

    // The pages (tip_01.htm and on) are the program's own, or those in the
    // context's `tipsFolder` when a test has named one.
    CDlgHTMLTip(wxWindow* parent, CAppContext& ctx);
    ~CDlgHTMLTip() override;

    // Shows the next tip there is; the view stays as it was when there is none.
    void ShowNextTip();
    // The page on show (empty before the first), and whether it has loaded.
    const std::string& ShownTipPath() const { return m_shownPath; }
    bool TipLoaded() const { return m_loaded; }
    CHtmlEngine* TipView() const { return m_view.get(); }
    wxCheckBox* ShowAtStartup() const { return m_showAtStartup; }

    // The Tips folder beside the program, or where it is installed.
    static std::string ProgramTipsFolder();

private:
    void Finish(int code);

    CAppContext& m_ctx;
    std::string m_folder;
    std::string m_shownPath;
    bool m_loaded = false;
    std::unique_ptr<CHtmlEngine> m_view;
    wxCheckBox* m_showAtStartup = nullptr;
};

// The dialog at start-up, when the settings ask for it.
void ShowStartupTip(wxWindow* parent, CAppContext& ctx);
