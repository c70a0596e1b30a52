/*
 * Builds and arranges the main window's content: the note tab, which holds the note list, sits
 * right of a sidebar column made of the header, the title list and the calendar. The constructor
 * creates these windows and stores them in the shared context, and the destructor clears them
 * again. InitialUpdate runs the first layout once, and DoLayout repeats it on each resize. The
 * sidebar width comes from the settings, limited by the window width; the strip between the
 * columns is painted here and dragged with the mouse to store a new width.
 */
#include "ui/views/QuillnoteView.h"

#include <wx/dcbuffer.h>
#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>

#include "platform/wx/WxColour.h"
#include "ui/base/AppContext.h"
#include "ui/base/AppEvents.h"
#include "ui/views/Cal.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/NoteTab.h"
#include "store/NoteDatabase.h"
#include "ui/views/NoteTitle.h"
#include "ui/views/ODrawLBox.h"
#include "ui/views/SideBarHeader.h"
#include "platform/wx/PaintArea.h"

namespace {

constexpr int kSplitter = 5;
// Two pixels more than TitleBarHeight; the header paints its bottom two rows as separator lines.
constexpr int kHeaderHeight = TitleBarHeight + 2;

} // namespace

CQuillnoteView::CQuillnoteView(wxWindow* parent, CAppContext& ctx)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxCLIP_CHILDREN), m_ctx(ctx)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    ctx.view = this;
    const CSettings& s = ctx.database.Settings();
    const int w = SidebarWidth();
    const wxSize size = parent->GetClientSize();

    // Placed at once, right of the sidebar; the note list made next is its child, not this
    // window's.
    ctx.noteTab = new CNoteTab(this, ctx);
    ctx.noteTab->SetSize(w, 0, std::max(0, size.x - w), size.y);
    ctx.noteList = new CHTMLListBox(ctx.noteTab, ctx);

    ctx.sidebar = new CODrawLBox(this, ctx);
    ctx.calendar = new CCal(this, ctx);
    const wxColour calendarTitle = ColourFromSetting(s.ColorCalendarTitleBackground());
    ctx.calendar->SetHeaderColours(*wxWHITE, calendarTitle);
    ctx.calendar->SetHighlightColours(calendarTitle, *wxWHITE);
    ctx.sideBarHeader = new CSideBarheader(this, ctx);

    Bind(wxEVT_SIZE, &CQuillnoteView::OnSize, this);
    Bind(wxEVT_PAINT, &CQuillnoteView::OnPaint, this);
    Bind(wxEVT_MOTION, &CQuillnoteView::OnMouse, this);
    Bind(wxEVT_LEFT_DOWN, &CQuillnoteView::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CQuillnoteView::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CQuillnoteView::OnCaptureLost, this);
}

CQuillnoteView::~CQuillnoteView()
{
    // The children go with this window, and the title bars and editors with them.
    DestroyChildren();
    // Cleared only after the children are gone, so nothing reached through the context finds a
    // destroyed window.
    m_ctx.view = nullptr;
    m_ctx.noteList = nullptr;
    m_ctx.noteTab = nullptr;
    m_ctx.sideBarHeader = nullptr;
    m_ctx.sidebar = nullptr;
    m_ctx.calendar = nullptr;
    m_ctx.selectedTitleBar = nullptr;
    m_ctx.menuTitleBar = nullptr;
    m_ctx.focusedDocWindow = nullptr;
}

int CQuillnoteView::SidebarWidth() const
{
    // A narrow window keeps room for the note and its title bar's buttons;
    // the stored width comes back when the window is wide again.
    const int width = std::clamp<int>(m_ctx.database.Settings().SidebarWidth(), kMinSidebar, kMaxSidebar);
    const int client = GetClientSize().x;
    // Example: a stored 700 is clamped to 600; a 900-pixel client gives min(600, 500) = 500; a
    // 500-pixel one gives min(600, 100), raised to 200; a zero width, before the first size, gives
    // the clamped 600.
    return client > 0 ? std::max(kMinSidebar, std::min(width, client - kMinNoteArea)) : width;
}

void CQuillnoteView::InitialUpdate()
{
    if (m_initialised)
        return;
    m_initialised = true;
    const wxSize size = GetClientSize();
    DoLayout(size.x, size.y);
    m_ctx.noteList->StartTick();
    TraceStart("laid out");
    m_ctx.noteTab->Rebuild();
    TraceStart("tab built");
}

void CQuillnoteView::DoLayout(int width, int height)
{
    // Nothing is placed while the context holds no note list.
    if (!m_ctx.noteList)
        return;
    const int w = SidebarWidth();
    m_ctx.noteTab->SetSize(w, 0, std::max(0, width - w), height);
    const int tabRow = m_ctx.noteTab->TabRowHeight();
    // The list is placed inside the note tab, below its tab row, so its x is 0 and not the sidebar
    // width.
    m_ctx.noteList->SetSize(0, tabRow, std::max(0, width - w), std::max(0, height - tabRow));
    // The sidebar windows leave the last kSplitter pixels of the column free for the painted
    // splitter.
    m_ctx.sideBarHeader->SetSize(0, 0, w - kSplitter, kHeaderHeight);
    m_ctx.sidebar->SetSize(0, kHeaderHeight, w - kSplitter, std::max(0, height - kHeaderHeight - kCalendarHeight));
    // The calendar keeps the bottom kCalendarHeight pixels but never rises above the header; a
    // height of 600 puts it at y 400, with the title list between kHeaderHeight and 400.
    m_ctx.calendar->SetSize(0, std::max(kHeaderHeight, height - kCalendarHeight), w - kSplitter, kCalendarHeight);
    Refresh();
}

void CQuillnoteView::OnSize(wxSizeEvent& event)
{
    DoLayout(event.GetSize().x, event.GetSize().y);
}

void CQuillnoteView::OnPaint(wxPaintEvent& event)
{
    // When the helper reports that this paint does not reach the view's own area, the event is
    // passed on unpainted.
    if (!PaintReachesOwnArea(*this)) {
        event.Skip();
        return;
    }
    wxAutoBufferedPaintDC dc(this);
    const int w = SidebarWidth();
    const int h = GetClientSize().y;
    dc.SetBackground(wxBrush(wxColour(176, 214, 227)));
    dc.Clear();
    // Five one-pixel lines at w-5 to w-1 fill the kSplitter strip that the sidebar windows leave
    // free.
    struct Line {
        int x;
        wxColour colour;
    } lines[] = {{w - 5, {238, 238, 238}}, {w - 4, {210, 210, 210}}, {w - 3, {210, 210, 210}},
                 {w - 2, {210, 210, 210}}, {w - 1, {128, 128, 128}}};
    for (const Line& line : lines) {
        dc.SetPen(wxPen(line.colour));
        dc.DrawLine(line.x, 0, line.x, h);
    }
    if (m_dragX >= 0) {
        dc.SetPen(wxPen(wxColour(128, 128, 128), 3));
        dc.DrawLine(m_dragX, 0, m_dragX, h);
    }
}

void CQuillnoteView::DrawDragLine(int x)
{
    m_dragX = x;
    Refresh();
}

void CQuillnoteView::OnMouse(wxMouseEvent& event)
{
    const int w = SidebarWidth();
    const int x = event.GetX();
    if (!HasCapture())
        SetCursor(x >= w - kSplitter && x <= w - 1 ? wxCursor(wxCURSOR_SIZEWE) : *wxSTANDARD_CURSOR);
    if (event.LeftDown()) {
        if (x >= w - kSplitter && x <= w - 1)
            CaptureMouse();
    } else if (event.Dragging() && HasCapture()) {
        // Outside these bounds the line stays where it was last drawn, so the width handed on
        // stays in range.
        if (x >= kMinSidebar && x <= kMaxSidebar && x <= GetClientSize().x - kMinSidebar)
            DrawDragLine(x);
    } else if (event.LeftUp() && HasCapture()) {
        ReleaseMouse();
        // m_dragX is reset before the layout so the repaint drops the line; a click with no drag
        // hands on -1, which stores nothing.
        const int dragged = m_dragX;
        m_dragX = -1;
        FinishSplitterDrag(dragged);
    }
}

void CQuillnoteView::FinishSplitterDrag(int x)
{
    if (x > kMinSidebar) {
        m_ctx.database.Settings().SetSidebarWidth(x);
        (void)m_ctx.SaveSettings(); // a failure is told, and the next save writes this too
    }
    const wxSize size = GetClientSize();
    DoLayout(size.x, size.y);
}

void CQuillnoteView::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The drag ends without storing a width, and the repaint removes the line.
    m_dragX = -1;
    Refresh();
}
