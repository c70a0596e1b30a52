#pragma once
#include <memory>
#include <wx/frame.h>

#include "store/StoreObserver.h"

class CAppCommands;
class CQuillnoteView;
class CTrayIcon;

class CMainFrame;
// The main window while it exists.
extern CMainFrame* g_mainFrame;

// The program's only top-level window: menus, the main view, the status bar
// with the note counters, and the notification-area icon it hides to.
class CMainFrame : public wxFrame, public IStatusPanes {
public:
    // Creates the window at its saved placement and shows it (in the
    // notification area when the program is to start minimised).
    static CMainFrame* Open();
    ~CMainFrame() override;

    void SetPaneText(int pane, const std::string& text) override;
    // Shows the window again; with waiting reminders lists them under "Search".
    void RestoreFromTray(bool announce);
    // The closing sequence: placement, settings, current note and tabs are
    // saved, then the window goes.
    void CloseAndExit();
    CQuillnoteView* View() const { return m_view; }
    CAppCommands& Commands() { return *m_commands; }

private:
    CMainFrame();
    void BuildStatusBar();
    void OnClose(wxCloseEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void HideToTray();

    CQuillnoteView* m_view = nullptr;
    std::unique_ptr<CTrayIcon> m_tray;
    std::unique_ptr<CAppCommands> m_commands;
    bool m_closing = false;
};
