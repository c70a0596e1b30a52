#include "ui/app/TrayIcon.h"

#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "ui/base/CommandIds.h"
#include "ui/app/MainFrame.h"
#include "ui/base/MainMenu.h"
#include "platform/wx/Termination.h"

CTrayIcon::CTrayIcon(CMainFrame& frame) : m_frame(frame)
{
    Bind(wxEVT_TASKBAR_LEFT_DCLICK, &CTrayIcon::OnDoubleClick, this);
    Bind(wxEVT_MENU, &CTrayIcon::OnMenu, this);
}

bool CTrayIcon::Available() const
{
    if (m_assumeAvailable >= 0)
        return m_assumeAvailable == 1;
    return wxTaskBarIcon::IsAvailable();
}

wxMenu* CTrayIcon::CreatePopupMenu()
{
    return BuildTrayMenu();
}

void CTrayIcon::OnDoubleClick(wxTaskBarIconEvent&)
{
    m_frame.RestoreFromTray(true);
}

bool CTrayIcon::PopupMenu(wxMenu* menu)
{
    wxDialog* modal = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog->IsModal() && dialog->IsShown())
            modal = dialog;
    if (!modal)
        return wxTaskBarIcon::PopupMenu(menu);
    // Its choice comes to the menu itself, not to the dialog; it opens
    // where the pointer is, on the icon.
    menu->Bind(wxEVT_MENU, &CTrayIcon::OnMenu, this);
    return modal->PopupMenu(menu, modal->ScreenToClient(wxGetMousePosition()));
}

void CTrayIcon::OnMenu(wxCommandEvent& event)
{
    if (event.GetId() == ID_EXIT_TRAY) {
        // Dialogs open (and questions in them) end first; the window closes
        // once their loops have returned.
        EndModalDialogs();
        CMainFrame* frame = &m_frame;
        frame->CallAfter([frame] { frame->CloseAndExit(); });
        return;
    }
    // The frame carries the commands; the tray's menu talks to it.
    const int id = event.GetId() == ID_ABOUT_TRAY ? ID_ABOUT : event.GetId();
    wxCommandEvent command(wxEVT_MENU, id);
    m_frame.GetEventHandler()->ProcessEvent(command);
}
