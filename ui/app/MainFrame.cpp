#include "ui/app/MainFrame.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/AppEvents.h"
#include "ui/app/EditCommands.h"
#include "ui/app/FileCommands.h"
#include "ui/app/FocusCommands.h"
#include "ui/app/InsertCommands.h"
#include "ui/base/MainMenu.h"
#include "ui/app/OrganiseCommands.h"
#include "ui/app/StoreWatch.h"
#include "ui/app/ToolCommands.h"
#include "ui/app/ReminderCommands.h"
#include "ui/app/TrayIcon.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "ui/views/QuillnoteView.h"
#include "platform/StorageEnvironment.h"
#include "platform/wx/HtmlEngine.h"
#include "ui/base/Icons.h"
#include "ui/base/HelpBook.h"
#include "ui/views/ToolbarSearch.h"
#include "ui/dialogs/DlgSelectLink.h"

namespace {

constexpr int kMinWidth = 820;
// The user has been told once where the close button puts the window.
constexpr const char* kToldOfTray = "ToldOfNotificationArea";
constexpr int kMinHeight = 200;
// At least this much of the title bar stays on a screen, so the window can be grabbed.
constexpr int kVisibleGrip = 60;

// `rect` moved, when needed, so that its top left part lies on a display;
// on the primary display when it is on none.
wxRect KeepOnScreen(wxRect rect)
{
    const wxPoint grip(rect.x + std::min(kVisibleGrip, rect.width) / 2, rect.y + 10);
    int index = wxDisplay::GetFromPoint(grip);
    if (index == wxNOT_FOUND) {
        const wxRect area = wxDisplay(0u).GetClientArea();
        rect.width = std::min(rect.width, area.width);
        rect.height = std::min(rect.height, area.height);
        rect.x = area.x + (area.width - rect.width) / 2;
        rect.y = area.y + (area.height - rect.height) / 2;
        return rect;
    }
    const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
    rect.y = std::clamp(rect.y, area.y, std::max(area.y, area.GetBottom() - kVisibleGrip));
    return rect;
}

} // namespace

CMainFrame* CMainFrame::Open(const std::string& storeDir)
{
    auto* frame = new CMainFrame();
    TraceStart("frame");
    CAppContext& ctx = frame->Context();
    ctx.LoadStore(storeDir);
    TraceStart("store loaded");
    // The toolbar band across the top, the main view below it.
    ctx.toolbar = new CToolbarSearch(frame, ctx);
    TraceStart("toolbar");
    frame->m_view = new CQuillnoteView(frame, ctx);
    TraceStart("views");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(ctx.toolbar, 0, wxEXPAND);
    column->Add(frame->m_view, 1, wxEXPAND);
    frame->SetSizer(column);
    // GTK's controls need more room than the band was first drawn for: the
    // window is never narrower than the whole toolbar.
    frame->SetMinSize(wxSize(std::max(kMinWidth, ctx.toolbar->GetBestSize().x), kMinHeight));
    frame->m_commands = std::make_unique<CAppCommands>(*frame);
    ctx.commands = frame->m_commands.get();
    RegisterFileCommands(*frame->m_commands, ctx, *frame);
    RegisterEditCommands(*frame->m_commands, ctx);
    RegisterFocusCommands(*frame->m_commands, ctx);
    RegisterInsertCommands(*frame->m_commands, ctx);
    RegisterOrganiseCommands(*frame->m_commands, ctx);
    RegisterToolCommands(*frame->m_commands, ctx);
    RegisterReminderCommands(*frame->m_commands, ctx);
    WatchStoreChanges(ctx);
    TraceStart("commands");
    frame->RestorePlacement();
    TraceStart("placed");

    const CSettings& s = ctx.database.Settings();
    if (s.StartMinimized() == 1 && frame->m_tray->Available()) {
        // Starts in the notification area.
        frame->m_view->InitialUpdate();
    } else {
        frame->Show();
        if (s.StartMinimized() == 1)
            frame->Iconize(true);
        frame->m_view->InitialUpdate();
    }
    TraceStart("shown");
    if (!frame->IsShown() || !ctx.noteList || ctx.noteList->VisibleEntries().empty())
        ReportAppEvent("ready");
    return frame;
}

CMainFrame::CMainFrame()
    : wxFrame(nullptr, wxID_ANY, "Quillnote", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE),
      m_context(std::make_unique<CAppContext>(m_messages, m_screen))
{
    CAppContext& ctx = *m_context;
    ctx.mainFrame = this;
    SetMinSize(wxSize(kMinWidth, kMinHeight));

    wxIconBundle icons;
    for (int size : {16, 24, 32, 48, 64, 128})
        icons.AddIcon(IconBundle(Icon::App, size).GetIcon(wxSize(size, size)));
    SetIcons(icons);

    SetMenuBar(BuildMainMenu());
    SetAcceleratorTable(BuildAccelerators());
    BuildStatusBar();

    m_tray = std::make_unique<CTrayIcon>(*this);
    m_tray->SetIcon(IconBundle(Icon::App, 22), "Quillnote");
    ctx.tray = m_tray.get();
    ctx.askLinkType = [this] { return AskLinkType(this); };

    CStoreServices services;
    services.status = this;
    ctx.database.SetServices(services);

    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_ICONIZE, &CMainFrame::OnIconize, this);
}

CMainFrame::~CMainFrame()
{
    // The views work through the context: they go before it does.
    DestroyChildren();
    m_context->commands = nullptr;
    m_context->tray = nullptr;
    m_context->askLinkType = {};
    m_commands.reset();
    CStoreServices services;
    services.status = &m_noStatus;
    m_context->database.SetServices(services);
    if (m_tray)
        m_tray->RemoveIcon();
}

void CMainFrame::RestorePlacement()
{
    const CSettings& s = m_context->database.Settings();
    const wxRect saved(s.PosX(), s.PosY(), std::max(kMinWidth, static_cast<int>(s.Width())),
                       std::max(kMinHeight, static_cast<int>(s.Height())));
    const wxRect rect = KeepOnScreen(saved);
    SetSize(rect);
    // Window managers may place a window when it is first shown, whatever
    // was asked before, and on a busy desktop only some time later: for the
    // first seconds on screen a move away from the saved place is undone.
    // On a busy desktop the window also came up now and then at its smallest
    // size (the toolkit's request for the saved size lost): that is undone
    // too, while a size set on purpose stays.
    Bind(wxEVT_SHOW, [this, rect](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown() || m_placedUntil.IsValid())
            return;
        m_placedUntil = wxDateTime::UNow() + wxTimeSpan::Seconds(3);
        CallAfter([this, rect] {
            if (GetPosition() != rect.GetPosition())
                Move(rect.GetPosition());
            RestoreSquashedSize(rect.GetSize());
        });
        Bind(wxEVT_MOVE, [this, rect](wxMoveEvent& move) {
            move.Skip();
            // The window manager places a window once or twice; more moves are the user's.
            if (wxDateTime::UNow() < m_placedUntil && GetPosition() != rect.GetPosition() && m_placementFixes < 2) {
                ++m_placementFixes;
                CallAfter([this, rect] { Move(rect.GetPosition()); });
            }
        });
        Bind(wxEVT_SIZE, [this, rect](wxSizeEvent& size) {
            size.Skip();
            if (wxDateTime::UNow() < m_placedUntil && m_sizeFixes < 3)
                CallAfter([this, rect] { RestoreSquashedSize(rect.GetSize()); });
        });
    });
}

void CMainFrame::RestoreSquashedSize(const wxSize& saved)
{
    if (IsMaximized() || IsIconized() || IsFullScreen())
        return;
    // Squashed: at the smallest size in a direction where the saved size is larger.
    constexpr int kSlack = 12; // the window manager's border, counted or not
    const wxSize now = GetSize();
    const wxSize least = GetMinSize();
    const bool squashed = (now.x < saved.x && now.x <= least.x + kSlack) ||
                          (now.y < saved.y && now.y <= least.y + kSlack);
    if (!squashed)
        return;
    ++m_sizeFixes;
    SetSize(saved);
}

void CMainFrame::BuildStatusBar()
{
    wxStatusBar* bar = CreateStatusBar(4);
    const bool dpi120 = GetDPI().y == 120;
    // The counters' widths, made wider where this desktop's font needs it.
    auto fit = [bar](int width, const char* sample) {
        int w = 0, h = 0;
        bar->GetTextExtent(sample, &w, &h);
        return std::max(width, w + 16);
    };
    const int widths[] = {-1, fit(dpi120 ? 70 : 60, "total: 0000"), fit(dpi120 ? 65 : 55, "tab: 0000"),
                          fit(dpi120 ? 85 : 75, "deleted: 0000 ") + 12};
    bar->SetStatusWidths(4, widths);
    bar->SetMinHeight(20);
    SetStatusText("For Help, press F1", 0);
}

void CMainFrame::SetPaneText(int pane, const std::string& text)
{
    if (wxStatusBar* bar = GetStatusBar(); bar && pane >= 1 && pane <= 3) {
        bar->SetStatusText(wxString::FromUTF8(text), pane);
        bar->Update();
    }
}

void CMainFrame::RestoreFromTray(bool announce)
{
    // Reminders waiting to be seen are listed under "Search" first.
    const bool reminded = ShowPendingReminders(*m_context);
    if (!IsShown())
        Show();
    if (IsIconized())
        Iconize(false);
    Raise();
    ReportAppEvent("raised");
    if (reminded && announce)
        m_context->messages.ShowMessage("You have unread Alarm(s)", "Message", MsgButtons::Ok, MsgIcon::Information);
}

void CMainFrame::AnswerSecondStart(const std::string& storeDir)
{
    RestoreFromTray(false);
    ReportAppEvent("told other store " + storeDir);
    const std::string& open = m_context->database.StorageFolder();
    m_context->messages.ShowMessage("Quillnote is already running with the notes in\n" + open +
                                        "\n\nIt was started again for the notes in\n" + storeDir +
                                        "\n\nTo open those, exit Quillnote first.",
                                    "Message", MsgButtons::Ok, MsgIcon::Information);
}

void CMainFrame::HideToTray()
{
    Hide();
}

void CMainFrame::OnIconize(wxIconizeEvent& event)
{
    event.Skip();
    if (!event.IsIconized() || m_closing)
        return;
    // Minimising hides the window when the close button does not, and the
    // desktop has a notification area to bring it back from.
    if (m_context->database.Settings().MinimizeOnClose() != 1 && m_tray && m_tray->Available())
        HideToTray();
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    // The close button only hides the window, when the settings ask for it
    // and the desktop has a notification area to bring it back from;
    // without one, closing quits as Exit does.
    if (event.CanVeto() && m_context->database.Settings().MinimizeOnClose() == 1 && !m_closing && m_tray &&
        m_tray->Available()) {
        event.Veto();
        HideToTray();
        TellWhereTheWindowWent();
        return;
    }
    CloseAndExit();
}

void CMainFrame::TellWhereTheWindowWent()
{
    IStorageEnvironment& user = DefaultStorageEnvironment();
    if (user.UserValue(kToldOfTray) == "1")
        return;
    m_context->messages.ShowMessage(
        "Quillnote is still running: its icon is in the notification area. Double-click the icon to bring the "
        "window back, or right-click it and choose Exit to end Quillnote.\n\nTo have the close button end "
        "Quillnote, uncheck \"On Close Minimize to System Tray\" in File > Options.",
        "Message", MsgButtons::Ok, MsgIcon::Information);
    // Told once; should the note not stick, the next close tells again.
    (void)user.SetUserValue(kToldOfTray, "1");
}

void CMainFrame::CloseAndExit()
{
    if (m_closing)
        return;
    CAppContext& ctx = *m_context;
    if (ctx.restoreRunning) {
        // Writing this session's settings and tabs now would go over the
        // restored ones, and the lock would go while files still move: the
        // end follows the restore.
        ctx.exitAfterRestore = true;
        return;
    }
    m_closing = true;
    ctx.closing = true;
    CNoteDatabase& db = ctx.database;
    // The last seconds of typing first: the autosave may not have come yet.
    if (ctx.noteList && ctx.noteList->m_currentPane)
        ctx.noteList->m_currentPane->Save(false);
    if (!IsIconized() && IsShown()) {
        const wxRect rect = GetRect();
        db.Settings().SetPosX(rect.x);
        db.Settings().SetPosY(rect.y);
        db.Settings().SetWidth(rect.width);
        db.Settings().SetHeight(rect.height);
    }
    // A failure is told with the others once the saves are over (before the
    // window goes: its message comes before the window's deletion).
    (void)ctx.SaveSettings();
    if (ctx.noteTab)
        ctx.noteTab->RememberCurrentNote();
    (void)ctx.SaveTabs();
    // Taking the notes off the list saves any other one that changed.
    if (ctx.noteList)
        ctx.noteList->ClearAll();
    if (m_tray)
        m_tray->RemoveIcon();
    ctx.storeLock.Release(); // the last write is done: another window or a command may change the notes now
    // Help shown over a dialog holds that dialog in its loop until it ends.
    ctx.help->EndGrab();
    DestroyWhenUnwound();
}

void CMainFrame::DestroyWhenUnwound()
{
    // Closed from inside a dialog's loop (a signal, the session's end), the
    // window would take with it a dialog that still runs, which lives on
    // the stack of the code that showed it: it goes once they have returned.
    // So does a script call waiting for the engine, whose caller goes on with
    // the views once it returns. (A message box is a dialog with a loop too.)
    wxEventLoopBase* const main = wxTheApp ? wxTheApp->GetMainLoop() : nullptr;
    wxEventLoopBase* const active = wxEventLoopBase::GetActive();
    const bool inWxLoop = main && active && active != main;
    if (!inWxLoop && CHtmlEngine::ScriptDepth() == 0) {
        Destroy();
        return;
    }
    if (!m_unwindWait) {
        m_unwindWait = std::make_unique<wxTimer>();
        m_unwindWait->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { DestroyWhenUnwound(); });
    } else if (inWxLoop) {
        // Still there at the next look: a dialog told to end while a loop
        // inside its own ran (help shown over it) is no longer modal, yet
        // stays in its loop, which only this ends.
        active->Exit();
    }
    m_unwindWait->StartOnce(50);
}
