#pragma once
#include <wx/window.h>

class CHTMLListBox;
class CNoteTab;
class CODrawLBox;
class CQuillnoteView;
class CSideBarheader;
class wxGenericCalendarCtrl;

// The windows of the working area, for the parts that reach them directly.
// All are none while no main view exists.
extern CQuillnoteView* g_view;
extern CHTMLListBox* g_noteList;
extern CNoteTab* g_noteTab;
extern CSideBarheader* g_sideBarHeader;
extern CODrawLBox* g_sidebar;
extern wxGenericCalendarCtrl* g_calendar;

// The main view: on the left the sidebar (header, note titles, calendar),
// then a splitter the user drags, and on the right the tab strip with the
// note list inside.
class CQuillnoteView : public wxWindow {
public:
    static constexpr int kMinSidebar = 200;
    static constexpr int kMaxSidebar = 600;
    static constexpr int kCalendarHeight = 200;

    explicit CQuillnoteView(wxWindow* parent);
    ~CQuillnoteView() override;

    // Starts the note list's tick and shows the remembered tab.
    void InitialUpdate();
    void DoLayout(int width, int height);
    // Ends a splitter drag at x: widths above 200 are kept.
    void FinishSplitterDrag(int x);

private:
    int SidebarWidth() const;
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void DrawDragLine(int x);

    int m_dragX = -1;
    bool m_initialised = false;
};
