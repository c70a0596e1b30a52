#pragma once
#include <memory>
#include <string>
#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "platform/wx/WxScreenMetrics.h"
#include "platform/wx/WxUserMessages.h"
#include "store/StoreObserver.h"

class CAppCommands;
class CAppContext;
class CQuillnoteView;
class CTrayIcon;

// The program's only top-level window: menus, the main view, the status bar
// with the note counters, and the notification-area icon it hides to. It
// owns the context every view and command works through.
class CMainFrame : public wxFrame, public IStatusPanes {
public:
    // Loads the store from `storeDir` (the location rules choose when it is
    // empty), creates the window at its saved placement and shows it (in the
    // notification area when the program is to start minimised).
    static CMainFrame* Open(const std::string& storeDir);
    ~CMainFrame() override;

    void SetPaneText(int pane, const std::string& text) override;
    // Shows the window again; with waiting reminders lists them under "Search".
    void RestoreFromTray(bool announce);
    // The closing sequence: the note being edited, placement, settings,
    // current note and tabs are saved, then the window goes. Also run when
    // the desktop session ends and on SIGTERM.
    void CloseAndExit();
    bool Closing() const { return m_closing; }
    // Another start of the program asked for the store `storeDir` (empty: the
    // default one) while this window shows its own: says which one is open.
    void AnswerSecondStart(const std::string& storeDir);

    CAppContext& Context() { return *m_context; }
    CQuillnoteView* View() const { return m_view; }
    CAppCommands& Commands() { return *m_commands; }
    CTrayIcon* Tray() const { return m_tray.get(); }

private:
    CMainFrame();
    void BuildStatusBar();
    void RestorePlacement();
    // Puts back the saved size when the window came up at its smallest instead.
    void RestoreSquashedSize(const wxSize& saved);
    void OnClose(wxCloseEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void HideToTray();
    // The first time the close button hides the window: where it went, and how to end the program.
    void TellWhereTheWindowWent();
    // Destroys the window once every event loop inside the main one has ended.
    void DestroyWhenUnwound();

    CWxUserMessages m_messages;
    CWxScreenMetrics m_screen;
    CNoStatusPanes m_noStatus; // the store's counters once the status bar has gone
    std::unique_ptr<CAppContext> m_context;
    CQuillnoteView* m_view = nullptr;
    std::unique_ptr<CTrayIcon> m_tray;
    std::unique_ptr<CAppCommands> m_commands;
    bool m_closing = false;
    std::unique_ptr<wxTimer> m_unwindWait; // DestroyWhenUnwound asks again
    wxDateTime m_placedUntil; // the window manager's first placement is undone until then
    int m_placementFixes = 0;
    int m_sizeFixes = 0;
};
