#pragma once
#include <wx/window.h>

class CAppContext;

// The main view: on the left the sidebar (header, note titles, calendar),
// then a splitter the user drags, and on the right the tab strip with the
// note list inside. Makes its windows known to the context while it lives.
class CQuillnoteView : public wxWindow {
public:
    static constexpr int kMinSidebar = 200;
    static constexpr int kMaxSidebar = 600;
    static constexpr int kCalendarHeight = 200;
    // The note area is never narrower than this while the window allows it.
    static constexpr int kMinNoteArea = 400;

    CQuillnoteView(wxWindow* parent, CAppContext& ctx);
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

    CAppContext& m_ctx;
    int m_dragX = -1;
    bool m_initialised = false;
};
