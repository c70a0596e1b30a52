/*
 * Draws a flat icon button and turns mouse input into a click. Mouse handlers keep the hot and
 * pressed flags and repaint. A left release inside the client area calls Click, which flips a
 * check button and sends the command event. Painting fills the button's own background, or the
 * parent's, draws a rounded frame when hot or down, then centres the icon.
 */
#include "platform/wx/FlatButton.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

CFlatButton::CFlatButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, bool checkButton)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE), m_checkButton(checkButton)
{
    // The paint handler clears the whole client area itself, which is the style
    // wxAutoBufferedPaintDC expects.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CFlatButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CFlatButton::OnMouse, this);
    // A quick second click arrives as a double-click, so it must also press the button or every
    // other click would be lost.
    Bind(wxEVT_LEFT_DCLICK, &CFlatButton::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CFlatButton::OnMouse, this);
    Bind(wxEVT_ENTER_WINDOW, &CFlatButton::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &CFlatButton::OnMouse, this);
}

void CFlatButton::SetIcons(const wxBitmapBundle& icon, const wxBitmapBundle& uncheckedIcon)
{
    m_icon = icon;
    m_uncheckedIcon = uncheckedIcon;
    Refresh();
}

void CFlatButton::SetBackground(const wxColour& colour)
{
    m_background = colour;
    Refresh();
}

void CFlatButton::SetChecked(bool checked)
{
    if (m_checked != checked) {
        m_checked = checked;
        Refresh();
    }
}

void CFlatButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    wxColour back = m_background.IsOk() ? m_background : GetParent()->GetBackgroundColour();
    dc.SetBackground(wxBrush(back));
    dc.Clear();
    const wxSize size = GetClientSize();
    // A checked check button looks pressed in, as long as it is checked.
    const bool down = m_pressed || (m_checkButton && m_checked && !m_uncheckedIcon.IsOk());
    if (IsEnabled() && (m_hot || down)) {
        // Below 100 darkens and above lightens: a pressed frame is 70 with a 90 fill, while a hot
        // frame is 85 with a 110 fill.
        wxColour frame = back.ChangeLightness(down ? 70 : 85);
        dc.SetPen(wxPen(frame));
        dc.SetBrush(wxBrush(back.ChangeLightness(down ? 90 : 110)));
        dc.DrawRoundedRectangle(1, 1, size.x - 2, size.y - 2, 3);
    }
    // The unchecked icon is used only by an unchecked check button that has one; every other case
    // falls back to m_icon.
    const wxBitmapBundle& bundle = m_checkButton && !m_checked && m_uncheckedIcon.IsOk() ? m_uncheckedIcon : m_icon;
    if (!bundle.IsOk())
        return;
    wxBitmap bitmap = bundle.GetBitmapFor(this);
    if (!IsEnabled())
        bitmap = bitmap.ConvertToDisabled(back.GetLuminance() > 0.5 ? 255 : 0);
    wxSize logical = bitmap.GetLogicalSize();
    // A 24x20 button with a 16x16 icon draws it at (4,2), or at (5,3) while pressed.
    dc.DrawBitmap(bitmap, (size.x - logical.x) / 2 + (m_pressed ? 1 : 0), (size.y - logical.y) / 2 + (m_pressed ? 1 : 0),
                  true);
}

void CFlatButton::OnMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_ENTER_WINDOW) {
        m_hot = true;
    } else if (type == wxEVT_LEAVE_WINDOW) {
        m_hot = false;
        m_pressed = false;
    } else if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
        m_pressed = true;
        // Capture makes sure the release reaches this window even when the pointer has left it.
        if (!HasCapture())
            CaptureMouse();
    } else if (type == wxEVT_LEFT_UP) {
        if (HasCapture())
            ReleaseMouse();
        // A release outside the button cancels the press without a click.
        bool clicked = m_pressed && wxRect(GetClientSize()).Contains(event.GetPosition());
        m_pressed = false;
        Refresh();
        if (clicked)
            Click();
        return;
    }
    Refresh();
    event.Skip();
}

void CFlatButton::Click()
{
    // Click can be called directly, so a disabled button must refuse here as well as in painting.
    if (!IsEnabled())
        return;
    if (m_checkButton)
        m_checked = !m_checked;
    Refresh();
    wxCommandEvent command(m_checkButton ? wxEVT_CHECKBOX : wxEVT_BUTTON, GetId());
    command.SetEventObject(this);
    command.SetInt(m_checked ? 1 : 0);
    ProcessWindowEvent(command);
}
