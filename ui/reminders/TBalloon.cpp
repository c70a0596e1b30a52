/*
 * Draws and animates the reminder popup. The constructor places the frame at the work area's
 * bottom-right corner and starts a 20 ms timer. Each tick runs Step, which grows the shown height
 * while the popup's age is within its display time, holds it at full height, then shrinks it and
 * destroys the frame at zero. MoveToShownPart resizes the frame so only the shown part stands
 * above the bottom edge, and OnPaint draws the background and the wrapped, centred text. Click
 * sets the display time to 0, so the next step starts the fall.
 */
#include "ui/reminders/TBalloon.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/settings.h>

namespace {

const wxColour kTopColour(154, 190, 255);

// `text` broken into lines no wider than `width` in the DC's font: at the
// line ends it holds, then between words.
std::vector<wxString> WrapText(wxDC& dc, const wxString& text, int width)
{
    std::vector<wxString> lines;
    wxString cleaned = text;
    cleaned.Replace("\r", "");
    // Each paragraph ends its own line, so an empty paragraph gives an empty line.
    for (const wxString& paragraph : wxSplit(cleaned, '\n', '\0')) {
        wxString line;
        for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
            const wxString candidate = line.empty() ? word : line + " " + word;
            // A word is never split: one wider than `width` on an empty line still stays there
            // alone.
            if (!line.empty() && dc.GetTextExtent(candidate).x > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

CTBalloon::CTBalloon(wxWindow* owner, const std::string& text, int displayMs, NoteId noteId, int openBefore,
                     std::function<void()> onClick)
    : wxFrame(owner, wxID_ANY, "Quillnote", wxDefaultPosition, wxSize(kWidth, kStep),
              wxBORDER_SIMPLE | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR),
      m_text(text), m_noteId(noteId), m_onClick(std::move(onClick)), m_timer(this), m_displayMs(displayMs)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The corner of the work area of the main display, moved left for each popup open already.
    const wxRect area = wxDisplay(0u).GetClientArea();
    // GetRight is inclusive, hence the +1. For example, a right edge of 1919 with two popups open
    // gives 1919 + 1 - 10 - 20 = 1890.
    m_right = area.GetRight() + 1 - 10 - 10 * openBefore;
    m_bottom = area.GetBottom() + 1;
    Bind(wxEVT_TIMER, &CTBalloon::OnTimer, this);
    Bind(wxEVT_PAINT, &CTBalloon::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { Click(); });
    MoveToShownPart();
    m_timer.Start(kTickMs);
}

CTBalloon::~CTBalloon()
{
    m_timer.Stop();
}

void CTBalloon::OnTimer(wxTimerEvent&)
{
    Step();
}

void CTBalloon::Step()
{
    if (m_closing)
        return;
    // The age also counts the rise and the hold, so with 3000 ms the fall starts on the tick where
    // the age reaches 3020.
    m_age += kTickMs;
    if (Rising()) {
        // At full height there is nothing to move or repaint.
        if (m_shown >= kHeight)
            return;
        m_shown = std::min(kHeight, m_shown + kStep);
    } else {
        m_shown -= kStep;
        if (m_shown <= 0) {
            // Set before Destroy, so any later timer event returns at once.
            m_closing = true;
            m_timer.Stop();
            Hide();
            Destroy();
            return;
        }
    }
    MoveToShownPart();
}

void CTBalloon::MoveToShownPart()
{
    // The top is moved up by the shown height. With 35 shown, the frame spans m_bottom - 35 to
    // m_bottom.
    SetSize(m_right - kWidth, m_bottom - m_shown, kWidth, m_shown);
    if (!IsShown())
        ShowWithoutActivating();
    Refresh();
}

void CTBalloon::Click()
{
    if (m_noteId != 0 && m_onClick)
        m_onClick();
    m_displayMs = 0; // falls from the next step on
}

void CTBalloon::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    // The colour of the top through the upper half, then fading to white.
    const wxRect full(0, 0, size.x, kHeight);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kTopColour));
    // The solid half is one pixel taller so it overlaps the gradient, which starts at row 35.
    dc.DrawRectangle(0, 0, full.width, full.height / 2 + 1);
    dc.GradientFillLinear(wxRect(0, full.height / 2, full.width, full.height - full.height / 2), kTopColour,
                          *wxWHITE, wxDOWN);

    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxTRANSPARENT);
    // This leaves 5 pixels on each side.
    const std::vector<wxString> lines = WrapText(dc, wxString::FromUTF8(m_text), size.x - 10);
    const int lineHeight = dc.GetCharHeight();
    const int textHeight = lineHeight * static_cast<int>(lines.size());
    int y = (size.y - textHeight) / 2;
    for (const wxString& line : lines) {
        dc.DrawText(line, (size.x - dc.GetTextExtent(line).x) / 2, y);
        y += lineHeight;
    }
}
