#pragma once
#include <wx/font.h>
#include <wx/window.h>

// The strip above the sidebar list that reads "Notes".
class CSideBarheader : public wxWindow {
public:
    explicit CSideBarheader(wxWindow* parent);

private:
    void OnPaint(wxPaintEvent& event);
    wxFont m_font;
};
