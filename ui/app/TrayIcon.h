#pragma once
#include <wx/taskbar.h>

class CMainFrame;

// The notification-area icon: a double click restores the window, a right
// click offers "&About" and "&Exit". Exit ends any dialog open (as Cancel
// would) and closes the window as File > Exit does, saving first.
class CTrayIcon : public wxTaskBarIcon {
public:
    explicit CTrayIcon(CMainFrame& frame);

    // Whether the desktop shows notification-area icons, so that hiding the
    // window there leaves a way back.
    bool Available() const;
    // Lets tests stand in for a desktop with a notification area, or without.
    void AssumeAvailable(bool available) { m_assumeAvailable = available ? 1 : 0; }

    // While a dialog is modal the toolkit drops the choices of menus that
    // belong to no dialog: the menu then opens from that dialog.
    bool PopupMenu(wxMenu* menu) override;

protected:
    wxMenu* CreatePopupMenu() override;

private:
    void OnDoubleClick(wxTaskBarIconEvent& event);
    void OnMenu(wxCommandEvent& event);

    CMainFrame& m_frame;
    int m_assumeAvailable = -1; // -1: ask the desktop
};
