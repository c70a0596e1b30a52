#pragma once
#include <wx/bmpbndl.h>
#include <wx/window.h>

// A flat icon button: one icon (a check button: one for checked, one for
// unchecked), a tooltip, and the background of its bar for the normal, hot
// and pressed states. A click sends wxEVT_BUTTON, or wxEVT_CHECKBOX after
// the check state has flipped.
class CFlatButton : public wxWindow {
public:
    CFlatButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, bool checkButton = false);

    void SetIcons(const wxBitmapBundle& icon, const wxBitmapBundle& uncheckedIcon = {});
    void SetBackground(const wxColour& colour);
    void SetChecked(bool checked);
    bool IsChecked() const { return m_checked; }
    bool AcceptsFocus() const override { return false; }
    // What a mouse click does: flips a check button and sends the command.
    void Click();

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    wxBitmapBundle m_icon;
    wxBitmapBundle m_uncheckedIcon;
    wxColour m_background;
    bool m_checkButton;
    bool m_checked = false;
    bool m_hot = false;
    bool m_pressed = false;
};
