/*
 * Paints the sidebar's title strip: the word Notes is centred on the list title colour from the
 * settings, with two separator lines at the bottom.
 */
#include "ui/views/SideBarHeader.h"

#include <wx/dcbuffer.h>

#include "ui/base/AppContext.h"
#include "store/NoteDatabase.h"

CSideBarheader::CSideBarheader(wxWindow* parent, CAppContext& ctx)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_ctx(ctx), m_font(wxFontInfo(wxSize(0, 22)).FaceName("Verdana").Weight(wxFONTWEIGHT_MEDIUM))
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CSideBarheader::OnPaint, this);
}

void CSideBarheader::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const uint32_t c = m_ctx.database.Settings().ColorListBoxTitle();
    // The setting holds red in the low byte, then green, then blue: 0x336699 gives red 0x99, green
    // 0x66 and blue 0x33.
    const wxColour title(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(title));
    dc.Clear();
    dc.SetFont(m_font);
    // White text on dark colours, black on light ones.
    dc.SetTextForeground(title.GetLuminance() < 0.6 ? *wxWHITE : *wxBLACK);
    dc.DrawLabel("Notes", wxRect(size), wxALIGN_CENTER);
    dc.SetPen(wxPen(wxColour(0x80, 0x80, 0x80)));
    dc.DrawLine(0, size.y - 2, size.x, size.y - 2);
    dc.SetPen(wxPen(wxColour(0xEE, 0xEE, 0xEE)));
    dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
}
