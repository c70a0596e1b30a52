/*
 * Builds and runs the one main window. It restores the saved placement and creates the menus,
 * accelerators, status bar, view, command table and tray icon, then makes itself the store's
 * status output. With minimise-on-close set, the close button hides or iconises the window;
 * otherwise minimising hides it to the tray when one exists. CloseAndExit is the exit path that
 * saves placement, settings, tabs and the current note before destroying the window. m_closing
 * makes it run only once and stops the close and iconize handlers from hiding the window
 * meanwhile.
 */
#include "app/MainFrame.h"

#include <wx/menu.h>
#include <wx/statusbr.h>

#include "app/AppCommands.h"
#include "app/AppContext.h"
#include "app/MainMenu.h"
#include "app/TrayIcon.h"
#include "notes/HTMLListBox.h"
#include "notes/NoteTab.h"
#include "notes/QuillnoteView.h"
#include "resources/Icons.h"
#include "store/NoteDatabase.h"

CMainFrame* g_mainFrame = nullptr;

namespace {
constexpr int kMinWidth = 820;
constexpr int kMinHeight = 200;
} // namespace

CMainFrame* CMainFrame::Open()
{
    auto* frame = new CMainFrame();
    const CSettings& s = TheDatabase().m_settings;
    // When starting minimised with a tray available, the window is never shown, but the view is
    // still initialised.
    if (s.m_startMinimized == 1 && CTrayIcon::Available()) {
        // Starts in the notification area.
        frame->m_view->InitialUpdate();
    } else {
        frame->Show();
        if (s.m_startMinimized == 1)
            frame->Iconize(true);
        frame->m_view->InitialUpdate();
    }
    // "ready" is reported here only when no note will be on screen: a hidden window, no list, or
    // no visible entries.
    if (!frame->IsShown() || !g_noteList || !g_noteList->VisibleEntries().size())
        ReportAppEvent("ready");
    return frame;
}

CMainFrame::CMainFrame()
    : wxFrame(nullptr, wxID_ANY, "Quillnote", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE)
{
    g_mainFrame = this;
    CNoteDatabase& db = TheDatabase();
    const CSettings& s = db.m_settings;
    SetMinSize(wxSize(kMinWidth, kMinHeight));
    // Width and height are raised to the minimum, so a stored 0 by 0 becomes 820 by 200. The
    // position is used as stored.
    SetSize(s.m_posX, s.m_posY, std::max(kMinWidth, static_cast<int>(s.m_width)),
            std::max(kMinHeight, static_cast<int>(s.m_height)));

    wxIconBundle icons;
    for (int size : {16, 24, 32, 48, 64, 128})
        icons.AddIcon(IconBundle(Icon::App, size).GetIcon(wxSize(size, size)));
    SetIcons(icons);

    SetMenuBar(BuildMainMenu());
    SetAcceleratorTable(BuildAccelerators());
    BuildStatusBar();
    m_view = new CQuillnoteView(this);
    // The command table binds its menu and update-UI handlers to this frame in its constructor.
    m_commands = std::make_unique<CAppCommands>(*this);

    m_tray = std::make_unique<CTrayIcon>(*this);
    m_tray->SetIcon(IconBundle(Icon::App, 22), "Quillnote");

    CStoreServices services;
    services.status = this;
    db.SetServices(services);

    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_ICONIZE, &CMainFrame::OnIconize, this);
}

CMainFrame::~CMainFrame()
{
    // This is static so the store's status pointer stays valid once the frame is deleted. The
    // store is switched to it before the frame goes.
    static CNoStatusPanes silent;
    CStoreServices services;
    services.status = &silent;
    TheDatabase().SetServices(services);
    if (m_tray)
        m_tray->RemoveIcon();
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

void CMainFrame::BuildStatusBar()
{
    wxStatusBar* bar = CreateStatusBar(4);
    // At 120 DPI each counter's base width is 10 pixels wider.
    const bool dpi120 = GetDPI().y == 120;
    // The counters' widths, made wider where this desktop's font needs it.
    auto fit = [bar](int width, const char* sample) {
        int w = 0, h = 0;
        bar->GetTextExtent(sample, &w, &h);
        // Each counter gets its base width or the sample's text width plus 16 pixels, whichever is
        // larger: a sample 70 pixels wide with base 60 gives 86.
        return std::max(width, w + 16);
    };
    // -1 gives pane 0 whatever width remains; the deleted counter gets 12 pixels more than it
    // measured.
    const int widths[] = {-1, fit(dpi120 ? 70 : 60, "total: 0000"), fit(dpi120 ? 65 : 55, "tab: 0000"),
                          fit(dpi120 ? 85 : 75, "deleted: 0000 ") + 12};
    bar->SetStatusWidths(4, widths);
    bar->SetMinHeight(20);
    SetStatusText("For Help, press F1", 0);
}

void CMainFrame::SetPaneText(int pane, const std::string& text)
{
    // Pane 0 holds the help text, so only panes 1 to 3 can be written; any other number is
    // ignored.
    if (wxStatusBar* bar = GetStatusBar(); bar && pane >= 1 && pane <= 3) {
        bar->SetStatusText(wxString::FromUTF8(text), pane);
        // Update repaints the bar at once rather than waiting for the next paint event.
        bar->Update();
    }
}

void CMainFrame::RestoreFromTray(bool announce)
{
    // Reminders waiting to be seen come with the reminder scheduler; they
    // are shown here under "Search" once it lists them.
    (void)announce;
    if (!IsShown())
        Show();
    if (IsIconized())
        Iconize(false);
    Raise();
    ReportAppEvent("raised");
}

void CMainFrame::HideToTray()
{
    Hide();
}

void CMainFrame::OnIconize(wxIconizeEvent& event)
{
    // Skipped first so that the default iconize handling still runs whatever happens below.
    event.Skip();
    if (!event.IsIconized() || m_closing)
        return;
    // Minimising hides the window when the close button does not, and the
    // desktop has a notification area to bring it back from.
    if (TheDatabase().m_settings.m_minimizeOnClose != 1 && CTrayIcon::Available())
        HideToTray();
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    // A close that cannot be vetoed, or one that arrives during CloseAndExit, always goes on to
    // exit.
    if (event.CanVeto() && TheDatabase().m_settings.m_minimizeOnClose == 1 && !m_closing) {
        // The close button only hides the window.
        event.Veto();
        if (CTrayIcon::Available())
            HideToTray();
        else
            Iconize(true);
        return;
    }
    CloseAndExit();
}

void CMainFrame::CloseAndExit()
{
    if (m_closing)
        return;
    m_closing = true;
    CNoteDatabase& db = TheDatabase();
    // Placement is saved only from a visible, normal window, so a hidden or iconised one keeps the
    // placement stored before.
    if (!IsIconized() && IsShown()) {
        const wxRect rect = GetRect();
        db.m_settings.m_posX = rect.x;
        db.m_settings.m_posY = rect.y;
        db.m_settings.m_width = rect.width;
        db.m_settings.m_height = rect.height;
    }
    db.WriteSettings();
    // The current note is recorded before WriteTabs, so that the tabs written include it.
    if (g_noteTab)
        g_noteTab->RememberCurrentNote();
    db.WriteTabs();
    // Taking the notes off the list saves the one that changed.
    if (g_noteList)
        g_noteList->ClearAll();
    if (m_tray)
        m_tray->RemoveIcon();
    // Destroy deletes the frame later. The destructor then gives the store a silent status output
    // and removes the tray icon.
    Destroy();
}
