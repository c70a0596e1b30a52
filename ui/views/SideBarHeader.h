#pragma once
#include <wx/font.h>
#include <wx/window.h>

class CAppContext;

// The strip above the sidebar list that reads "Notes".
class CSideBarheader : public wxWindow {
public:
    CSideBarheader(wxWindow* parent, CAppContext& ctx);

private:
    void OnPaint(wxPaintEvent& event);
    CAppContext& m_ctx;
    wxFont m_font;
};
