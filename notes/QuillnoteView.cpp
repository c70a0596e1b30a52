/*
 * Lays out the main window: a sidebar column on the left, with its header on top, the sidebar list
 * in the middle and a calendar at the bottom, and the note tab with its note list to the right.
 * The constructor creates the children and publishes them through the g_ pointers, which the
 * destructor clears. DoLayout places everything from the stored sidebar width, and the mouse
 * handlers let the user drag the splitter strip at that width's right edge, saving the new width
 * when the button is released.
 */
#include "notes/QuillnoteView.h"

#include <wx/dcbuffer.h>
#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>

#include "platform/wx/WxColour.h"
#include "app/AppContext.h"
#include "notes/HTMLListBox.h"
#include "notes/NoteTab.h"
#include "store/NoteDatabase.h"
#include "tools/NoteTitle.h"
#include "tools/ODrawLBox.h"
#include "tools/SideBarHeader.h"

CQuillnoteView* g_view = nullptr;
CHTMLListBox* g_noteList = nullptr;
CNoteTab* g_noteTab = nullptr;
CSideBarheader* g_sideBarHeader = nullptr;
CODrawLBox* g_sidebar = nullptr;
wxGenericCalendarCtrl* g_calendar = nullptr;

namespace {

constexpr int kSplitter = 5;
// Two pixels more than a title bar.
constexpr int kHeaderHeight = TitleBarHeight + 2;


} // namespace

CQuillnoteView::CQuillnoteView(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxCLIP_CHILDREN)
{
    // Required by wxAutoBufferedPaintDC in OnPaint, and keeps wx from erasing the background
    // before each paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    g_view = this;
    const CSettings& s = TheDatabase().m_settings;
    const int w = SidebarWidth();
    const wxSize size = parent->GetClientSize();

    g_noteTab = new CNoteTab(this);
    // Sized from the parent at first; DoLayout sets the final size once the view has its own
    // client size.
    g_noteTab->SetSize(w, 0, std::max(0, size.x - w), size.y);
    // The note list is a child of the note tab, so DoLayout positions it in the tab's coordinates,
    // below the tab row.
    g_noteList = new CHTMLListBox(g_noteTab);
    g_noteTab->SetNoteList(g_noteList);

    g_sidebar = new CODrawLBox(this);
    g_calendar = new wxGenericCalendarCtrl(this, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                           wxCAL_SEQUENTIAL_MONTH_SELECTION | wxCAL_SHOW_SURROUNDING_WEEKS | wxBORDER_NONE);
    const wxColour calendarTitle = ColourFromSetting(s.m_colorCalendarTitleBackground);
    g_calendar->SetHeaderColours(*wxWHITE, calendarTitle);
    g_calendar->SetHighlightColours(calendarTitle, *wxWHITE);
    g_sideBarHeader = new CSideBarheader(this);

    Bind(wxEVT_SIZE, &CQuillnoteView::OnSize, this);
    Bind(wxEVT_PAINT, &CQuillnoteView::OnPaint, this);
    Bind(wxEVT_MOTION, &CQuillnoteView::OnMouse, this);
    Bind(wxEVT_LEFT_DOWN, &CQuillnoteView::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CQuillnoteView::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CQuillnoteView::OnCaptureLost, this);
}

CQuillnoteView::~CQuillnoteView()
{
    g_view = nullptr;
    g_noteList = nullptr;
    g_noteTab = nullptr;
    g_sideBarHeader = nullptr;
    g_sidebar = nullptr;
    g_calendar = nullptr;
    g_selectedTitleBar = nullptr;
    g_menuTitleBar = nullptr;
    g_focusedDocWindow = nullptr;
}

int CQuillnoteView::SidebarWidth() const
{
    // A stored width out of range is clamped to kMinSidebar..kMaxSidebar before any layout uses
    // it.
    return std::clamp<int>(TheDatabase().m_settings.m_sidebarWidth, kMinSidebar, kMaxSidebar);
}

void CQuillnoteView::InitialUpdate()
{
    // Later calls do nothing.
    if (m_initialised)
        return;
    m_initialised = true;
    const wxSize size = GetClientSize();
    DoLayout(size.x, size.y);
    g_noteList->StartTick();
    g_noteTab->Rebuild();
}

void CQuillnoteView::DoLayout(int width, int height)
{
    // Does nothing while no note list exists.
    if (!g_noteList)
        return;
    const int w = SidebarWidth();
    g_noteTab->SetSize(w, 0, std::max(0, width - w), height);
    const int tabRow = g_noteTab->TabRowHeight();
    g_noteList->SetSize(0, tabRow, std::max(0, width - w), std::max(0, height - tabRow));
    // The sidebar column is kSplitter pixels narrower than the width: with a width of 200 it
    // covers x 0..194, the splitter strip is 195..199, and the note tab starts at 200.
    g_sideBarHeader->SetSize(0, 0, w - kSplitter, kHeaderHeight);
    g_sidebar->SetSize(0, kHeaderHeight, w - kSplitter, std::max(0, height - kHeaderHeight - kCalendarHeight));
    // The calendar keeps kCalendarHeight and is anchored to the bottom, but its top never rises
    // above the header; the sidebar list fills what is between.
    g_calendar->SetSize(0, std::max(kHeaderHeight, height - kCalendarHeight), w - kSplitter, kCalendarHeight);
    Refresh();
}

void CQuillnoteView::OnSize(wxSizeEvent& event)
{
    DoLayout(event.GetSize().x, event.GetSize().y);
}

void CQuillnoteView::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const int w = SidebarWidth();
    const int h = GetClientSize().y;
    dc.SetBackground(wxBrush(wxColour(176, 214, 227)));
    dc.Clear();
    struct Line {
        int x;
        wxColour colour;
    } lines[] = {{w - 5, {238, 238, 238}}, {w - 4, {210, 210, 210}}, {w - 3, {210, 210, 210}},
                 {w - 2, {210, 210, 210}}, {w - 1, {128, 128, 128}}};
    for (const Line& line : lines) {
        dc.SetPen(wxPen(line.colour));
        dc.DrawLine(line.x, 0, line.x, h);
    }
    // While a drag is under way, a three-pixel line marks where the splitter would go.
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
    // The cursor is changed only while no drag holds the capture.
    if (!HasCapture())
        SetCursor(x >= w - kSplitter && x <= w - 1 ? wxCursor(wxCURSOR_SIZEWE) : *wxSTANDARD_CURSOR);
    if (event.LeftDown()) {
        if (x >= w - kSplitter && x <= w - 1)
            CaptureMouse();
    } else if (event.Dragging() && HasCapture()) {
        // A position outside the allowed range leaves the last valid drag line in place.
        if (x >= kMinSidebar && x <= kMaxSidebar && x <= GetClientSize().x - kMinSidebar)
            DrawDragLine(x);
    } else if (event.LeftUp() && HasCapture()) {
        ReleaseMouse();
        const int dragged = m_dragX;
        m_dragX = -1;
        // m_dragX is reset before the relayout so that the next paint draws no drag line.
        FinishSplitterDrag(dragged);
    }
}

void CQuillnoteView::FinishSplitterDrag(int x)
{
    // A drag to exactly kMinSidebar, or a click with no drag (m_dragX still -1), leaves the stored
    // width as it was; the layout is redone either way.
    if (x > kMinSidebar) {
        CNoteDatabase& db = TheDatabase();
        db.m_settings.m_sidebarWidth = x;
        db.WriteSettings();
    }
    const wxSize size = GetClientSize();
    DoLayout(size.x, size.y);
}

void CQuillnoteView::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Losing the capture cancels the drag: the line goes and nothing is saved.
    m_dragX = -1;
    Refresh();
}
