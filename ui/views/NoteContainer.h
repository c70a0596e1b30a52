#pragma once
#include <string>
#include <wx/window.h>

class CHTMLListBox;

// The frame of one note pane: the title bar on top, the editor below, and
// a bottom edge by which the note is made taller or shorter.
class CNoteContainer : public wxWindow {
public:
    CNoteContainer(CHTMLListBox* list, const wxRect& rect);

    // The bar under the title that offers to show a note's pictures from
    // the web; it takes its height from the editor while shown.
    static constexpr int IdRemoteBar = 10002;
    // Places the title bar, the bar when shown and the editor.
    void Relayout();

    std::string m_url; // the entry's url, copied when the pane is placed

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    CHTMLListBox* m_list;
};
