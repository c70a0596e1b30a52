/*
 * Frames one note pane inside the note list. Relayout stacks the title bar, any shown
 * remote-pictures bar and the editor, leaving a one-pixel line under the title and a two-pixel
 * strip at the bottom uncovered. OnPaint draws the frame's lines into those gaps. OnMouse only
 * sees the parts no child covers; it sets the cursor there and hands a left press low enough in
 * the frame to the list's BeginDrag.
 */
#include "ui/views/NoteContainer.h"

#include <wx/dcbuffer.h>

#include "ui/views/HTMLListBox.h"
#include "ui/views/NoteTitle.h"
#include "platform/wx/PaintArea.h"

namespace {
constexpr int kResizeZoneTop = 68; // a press this far below the top starts a resize
}

CNoteContainer::CNoteContainer(CHTMLListBox* list, const wxRect& rect)
    : wxWindow(list, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE | wxCLIP_CHILDREN), m_list(list)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CNoteContainer::OnPaint, this);
    Bind(wxEVT_MOTION, &CNoteContainer::OnMouse, this);
    Bind(wxEVT_LEFT_DOWN, &CNoteContainer::OnMouse, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { Relayout(); });
}

void CNoteContainer::Relayout()
{
    // Title bar on top, the editor below it, the frame's lines around them.
    const wxSize size = GetClientSize();
    // The extra pixel leaves room for the line OnPaint draws at y = TitleBarHeight.
    int top = TitleBarHeight + 1;
    wxWindowList& children = GetChildren();
    for (wxWindow* child : children)
        if (child->GetId() == IdRemoteBar && child->IsShown()) {
            // Each shown remote bar takes its best height and pushes the editor lower; with a
            // 24-pixel title and a 30-pixel bar, the editor starts at 55.
            const int height = child->GetBestSize().y;
            child->SetSize(0, top, size.x, height);
            top += height;
        }
    // Second pass, once top is final: every other child is sized as the editor, stopping two
    // pixels above the bottom so the edge lines show; std::max keeps a very short frame from
    // giving it a negative height.
    for (wxWindow* child : children) {
        if (child->GetId() == CNoteTitle::IdBar)
            child->SetSize(0, 0, size.x, TitleBarHeight);
        else if (child->GetId() != IdRemoteBar)
            child->SetSize(0, top, size.x, std::max(0, size.y - top - 2));
    }
    Refresh();
}

void CNoteContainer::OnPaint(wxPaintEvent& event)
{
    if (!PaintReachesOwnArea(*this)) {
        event.Skip();
        return;
    }
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(wxColour(176, 214, 227)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(116, 154, 167)));
    dc.DrawLine(0, TitleBarHeight, size.x, TitleBarHeight);
    dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
    dc.SetPen(wxPen(wxColour(176, 214, 227)));
    dc.DrawLine(0, size.y - 2, size.x, size.y - 2);
}

void CNoteContainer::OnMouse(wxMouseEvent& event)
{
    // The cursor test (y > 67) and the press test (y >= 68) cover the same pixels.
    const bool inResizeZone = event.GetY() > kResizeZoneTop - 1;
    SetCursor(inResizeZone ? wxCursor(wxCURSOR_SIZENS) : *wxSTANDARD_CURSOR);
    if (event.LeftDown() && event.GetY() >= kResizeZoneTop)
        m_list->BeginDrag(this);
    event.Skip();
}
