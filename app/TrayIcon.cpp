/*
 * Gives the main frame a tray icon: a double click restores the frame, and the popup menu's
 * commands are handed on to the frame's event handler.
 */
#include "app/TrayIcon.h"

#include <wx/menu.h>

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/MainMenu.h"

namespace {
// Set to 1 or 0 by AssumeAvailable; while it stays -1, Available asks wxTaskBarIcon.
int g_assumeAvailable = -1; // -1: ask the desktop
}

CTrayIcon::CTrayIcon(CMainFrame& frame) : m_frame(frame)
{
    Bind(wxEVT_TASKBAR_LEFT_DCLICK, &CTrayIcon::OnDoubleClick, this);
    Bind(wxEVT_MENU, &CTrayIcon::OnMenu, this);
}

bool CTrayIcon::Available()
{
    // Once AssumeAvailable has run, its answer stands and the desktop is never asked again.
    if (g_assumeAvailable >= 0)
        return g_assumeAvailable == 1;
    return wxTaskBarIcon::IsAvailable();
}

void CTrayIcon::AssumeAvailable(bool available)
{
    g_assumeAvailable = available ? 1 : 0;
}

wxMenu* CTrayIcon::CreatePopupMenu()
{
    return BuildTrayMenu();
}

void CTrayIcon::OnDoubleClick(wxTaskBarIconEvent&)
{
    m_frame.RestoreFromTray(true);
}

void CTrayIcon::OnMenu(wxCommandEvent& event)
{
    // The frame carries the commands; the tray's menu talks to it.
    const int id = event.GetId() == ID_EXIT_TRAY ? ID_EXIT : event.GetId() == ID_ABOUT_TRAY ? ID_ABOUT : event.GetId();
    // The tray's exit and about ids were turned into the frame's own; any other id passes
    // unchanged.
    wxCommandEvent command(wxEVT_MENU, id);
    m_frame.GetEventHandler()->ProcessEvent(command);
}
