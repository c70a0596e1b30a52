/*
 * Builds the tip dialog and moves it from page to page. The constructor lays out a grey band with
 * the help icon beside an HTML view, wires the buttons and keys, then shows the first tip at once.
 * ShowNextTip asks NextTip for the page after the settings' last tip id, stores the new id and
 * navigates the view; the view's loaded handler then sets m_loaded and reports the page. Close,
 * the window's close box and Escape all go through Finish, which writes the check box into the
 * settings and saves them. ShowStartupTip runs the dialog modally only when the settings ask for
 * tips and the program is not starting minimized.
 */
#include "ui/dialogs/DlgHTMLTip.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "ui/base/AppContext.h"
#include "ui/base/AppEvents.h"
#include "platform/DataFiles.h"
#include "platform/wx/HtmlEngine.h"
#include "platform/wx/ShellLaunch.h"
#include "ui/base/Icons.h"
#include "store/StoreUrl.h"
#include "ui/base/HelpBook.h"
#include "tools/HelpMap.h"
#include "tools/TipCycle.h"

namespace {

// The existence test handed to NextTip; the path is taken as UTF-8.
bool FileExists(const std::string& path)
{
    return wxFileName::FileExists(wxString::FromUTF8(path));
}

} // namespace

std::string CDlgHTMLTip::ProgramTipsFolder()
{
    // The lambda is the directory test ProgramResourceFolder is given while it resolves the Tips
    // folder from the running program's path.
    return ProgramResourceFolder(RunningProgramPath(), "Tips",
                                 [](const std::string& p) { return wxFileName::DirExists(wxString::FromUTF8(p)); });
}

// m_folder is fixed here, the context's tipsFolder when set and the program's own folder
// otherwise; every ShowNextTip reads from it.
CDlgHTMLTip::CDlgHTMLTip(wxWindow* parent, CAppContext& ctx)
    : wxDialog(parent, wxID_ANY, "Tip of the Day", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_ctx(ctx), m_folder(ctx.tipsFolder.empty() ? ProgramTipsFolder() : ctx.tipsFolder)
{
    // The frame of the tip: a grey band with the icon on the left, the page beside it.
    auto* frame = new wxPanel(this, IdTipFrame, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME);
    auto* band = new wxPanel(frame, wxID_ANY);
    band->SetBackgroundColour(wxColour(128, 128, 128));
    auto* bandSizer = new wxBoxSizer(wxVERTICAL);
    bandSizer->Add(new wxStaticBitmap(band, wxID_ANY, IconBundle(Icon::Help, 32)), 0, wxALL, FromDIP(18));
    band->SetSizer(bandSizer);

    CHtmlEngineEvents events;
    // Runs when a page finishes loading, and is what turns TipLoaded true again after ShowNextTip
    // cleared it. The name reported is the part of m_shownPath after its last '/':
    // "/x/Tips/tip_03.htm" reports "tip tip_03.htm"; with no '/', rfind gives npos, npos + 1 wraps
    // to 0 and the whole path is used.
    events.loaded = [this](const std::string&) {
        // A page to read and follow links in, never to edit. A new view's
        // page is not in design mode: nothing is lost when the page cannot
        // be asked.
        (void)m_view->SetDesignMode(false);
        m_loaded = true;
        ReportAppEvent("tip " + m_shownPath.substr(m_shownPath.rfind('/') + 1));
    };
    // Links open in the browser; the tip stays. A failure is told through
    // TellOpenFailure.
    events.navigating = [](const std::string& url) {
        (void)OpenWithDesktop(url, TellOpenFailure(url));
        // False stops the view's own navigation, so the tip page stays while the link opens
        // outside.
        return false;
    };
    events.linkClicked = [](const std::string& url) { (void)OpenWithDesktop(url, TellOpenFailure(url)); };
    // The handlers above use m_view, which is set here, before the first Navigate in ShowNextTip
    // can make a page load.
    m_view = std::make_unique<CHtmlEngine>(frame, std::move(events));

    auto* frameSizer = new wxBoxSizer(wxHORIZONTAL);
    frameSizer->Add(band, 0, wxEXPAND);
    frameSizer->Add(m_view->Window(), 1, wxEXPAND | wxLEFT, FromDIP(2));
    frame->SetSizer(frameSizer);

    m_showAtStartup = new wxCheckBox(this, IdShowAtStartup, "&Show tips at startup");
    // The setting is an int; only exactly 1 checks the box.
    m_showAtStartup->SetValue(ctx.database.Settings().ShowTipOfDay() == 1);
    auto* next = new wxButton(this, IdNextTip, "&Next Tip");
    auto* close = new wxButton(this, wxID_OK, "Close");
    close->SetDefault();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_showAtStartup, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer();
    buttons->Add(next, 0, wxRIGHT, FromDIP(6));
    buttons->Add(close);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(frame, 1, wxEXPAND | wxALL, FromDIP(8));
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
    SetSizer(column);
    // Dialog units, so the size follows the dialog font.
    SetSize(ConvertDialogToPixels(wxSize(291, 188)));
    SetMinSize(ConvertDialogToPixels(wxSize(200, 120)));
    CentreOnParent();

    next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowNextTip(); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_OK); });
    // Closing the window counts as cancel but still stores the check box through Finish.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(wxID_CANCEL); });
    // With no escape id the dialog's own Escape handling is off, so Escape reaches the hook below
    // and goes through Finish; other keys go on through Skip.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE)
            Finish(wxID_CANCEL);
        else if (event.GetKeyCode() == WXK_F1 && event.GetModifiers() == wxMOD_NONE)
            (void)m_ctx.help->ShowTopic(kHelpTipOfTheDay); // a missing book is told of there
        else
            event.Skip();
    });
    // The first tip is shown during construction, so a new dialog already has a page and a new
    // last tip id in the settings.
    ShowNextTip();
    next->SetFocus();
}

CDlgHTMLTip::~CDlgHTMLTip() = default;

void CDlgHTMLTip::ShowNextTip()
{
    CSettings& settings = m_ctx.database.Settings();
    // When NextTip finds no page, nothing changes: the stored id and the page on show both stay.
    const std::optional<CTipChoice> tip = NextTip(m_folder, settings.LastTipId(), FileExists);
    if (!tip)
        return;
    // Only put in the settings here; Finish's SaveSettings writes it out.
    settings.SetLastTipId(tip->nextTipId);
    m_shownPath = tip->path;
    // Cleared before Navigate so TipLoaded stays false until the loaded handler runs for this
    // page.
    m_loaded = false;
    m_view->Navigate(FileUrlFromPath(tip->path));
}

void CDlgHTMLTip::Finish(int code)
{
    // Stored as 1 or 0, matching how the constructor and ShowStartupTip read it.
    m_ctx.database.Settings().SetShowTipOfDay(m_showAtStartup->IsChecked() ? 1 : 0);
    (void)m_ctx.SaveSettings(); // a failure is told, and the next save writes this too
    // ShowStartupTip runs it modally; a modeless dialog is hidden, not destroyed.
    if (IsModal())
        EndModal(code);
    else
        Hide();
}

void ShowStartupTip(wxWindow* parent, CAppContext& ctx)
{
    const CSettings& s = ctx.database.Settings();
    // Only a setting of exactly 1 shows tips, and any nonzero StartMinimized skips them.
    if (s.ShowTipOfDay() != 1 || s.StartMinimized() != 0)
        return;
    CDlgHTMLTip dialog(parent, ctx);
    dialog.ShowModal();
}
