/*
 * Sidebar list that draws one row per note record pointer, held in m_lines without owning the
 * records. Every change to m_lines is followed by SetItemCount, so the base list's row count
 * matches the vector. All selection changes end in OnSidebarSelChange. It skips a repeat of
 * m_lastSelection, expands the note, records it as the tab's current note (except during the
 * initial fill) and scrolls the note list to it. Drawing stores on each line whether its title was
 * shortened, and OnMotion reads that to show the full title as a tooltip, so tooltips follow the
 * last paint.
 */
#include "ui/views/ODrawLBox.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include "platform/wx/WxColour.h"
#include "ui/base/AppContext.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "ui/views/QuillnoteView.h"
#include "ui/base/Icons.h"
#include "store/NoteDatabase.h"
#include "ui/views/NoteTitle.h"
#include "tools/TitleCut.h"

namespace {

// Rows are 24 px high and icons 16 px, so an icon is drawn 4 px below the row's top. A tooltip is
// limited to 79 characters.
constexpr int kItemHeight = 24;
constexpr int kIconSize = 16;
constexpr size_t kTooltipLimit = 79;
// What an empty title shows as; the stored title stays empty.
const char* const kUntitled = "Untitled";


Icon ReminderIcon(const CNoteRecord& note)
{
    return note.m_alarmActive ? Icon::AlarmActive : Icon::AlarmOff;
}

} // namespace

// Both fonts are the same 15 px face; a selected row differs only by the text colour chosen in
// OnDrawItem.
CODrawLBox::CODrawLBox(wxWindow* parent, CAppContext& ctx)
    : wxVListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS),
      m_ctx(ctx), m_itemFont(wxFontInfo(wxSize(0, 15)).FaceName("Verdana")),
      m_selectedFont(wxFontInfo(wxSize(0, 15)).FaceName("Verdana"))
{
    SetBackgroundColour(ColourFromSetting(ctx.database.Settings().ColorListBoxBackground()));
    Bind(wxEVT_LISTBOX, &CODrawLBox::OnListBox, this);
    Bind(wxEVT_MOTION, &CODrawLBox::OnMotion, this);
    Bind(wxEVT_KEY_DOWN, &CODrawLBox::OnKeyDown, this);
}

void CODrawLBox::AppendNote(const CNoteRecord* note)
{
    m_lines.push_back({note, false});
    SetItemCount(m_lines.size());
}

void CODrawLBox::SetNotes(const std::vector<const CNoteRecord*>& notes)
{
    m_lines.clear();
    m_lines.reserve(notes.size());
    for (const CNoteRecord* note : notes)
        m_lines.push_back({note, false});
    // Resetting the last selection means that selecting any line of the new set counts as a
    // change, even at the same index as before.
    m_lastSelection = -1;
    SetItemCount(m_lines.size());
    Refresh();
}

void CODrawLBox::InsertNoteAtTop(const CNoteRecord* note)
{
    m_lines.insert(m_lines.begin(), {note, false});
    SetItemCount(m_lines.size());
    Refresh();
}

void CODrawLBox::RemoveNoteAt(int index)
{
    // Indices outside 0..NoteCount()-1 are ignored.
    if (index < 0 || index >= NoteCount())
        return;
    m_lines.erase(m_lines.begin() + index);
    SetItemCount(m_lines.size());
    Refresh();
}

void CODrawLBox::ClearNotes()
{
    m_lines.clear();
    SetItemCount(0);
    m_lastSelection = -1;
    Refresh();
}

// Finds a line by pointer identity, not by note id; returns -1 when the note is not listed.
int CODrawLBox::IndexOf(const CNoteRecord* note) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].note == note)
            return static_cast<int>(i);
    return -1;
}

const CNoteRecord* CODrawLBox::NoteAt(int index) const
{
    return index >= 0 && index < NoteCount() ? m_lines[static_cast<size_t>(index)].note : nullptr;
}

bool CODrawLBox::TitleCutAt(int index) const
{
    return index >= 0 && index < NoteCount() && m_lines[static_cast<size_t>(index)].titleCut;
}

void CODrawLBox::SelectNoteInSidebar(const CNoteRecord* note)
{
    int index = IndexOf(note);
    if (index < 0)
        return;
    SetSelection(index);
    m_lastSelection = kForceChange;
    OnSidebarSelChange();
}

void CODrawLBox::SelectIndex(int index)
{
    // Unlike SelectNoteInSidebar, this does not force: selecting the line that is already selected
    // only repaints.
    if (index < 0 || index >= NoteCount())
        return;
    SetSelection(index);
    OnSidebarSelChange();
}

void CODrawLBox::OnListBox(wxCommandEvent&)
{
    // A click or a key here: the user goes on choosing in the list.
    OnSidebarSelChange(true);
}

void CODrawLBox::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Enter, numpad Enter or Right with no modifier moves the focus to the view of the first
    // visible entry in the note list. That view becomes the focused document window and its pane
    // the list's current pane. The key is consumed even when no view takes the focus.
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_RIGHT) && !event.HasAnyModifiers()) {
        // Into the note on screen.
        if (CHTMLListBox* list = m_ctx.noteList; list && !list->VisibleEntries().empty())
            if (CNotePane* pane = list->VisibleEntries().front()->pane; pane && pane->m_view) {
                m_ctx.focusedDocWindow = pane->m_view.get();
                list->m_currentPane = pane;
                pane->m_view->Focus();
            }
        return;
    }
    // Up, Down, Page Up, Page Down, Home and End move the selection (the list's own handling).
    event.Skip();
}

void CODrawLBox::OnSidebarSelChange(bool keepFocus)
{
    const int selection = GetSelection();
    // The same line as last time, no selection (-1) or an index past the end: only a repaint.
    if (selection == m_lastSelection || selection < 0 || selection >= NoteCount()) {
        Refresh();
        return;
    }
    m_lastSelection = selection;
    const CNoteRecord* note = m_lines[static_cast<size_t>(selection)].note;
    m_ctx.database.SetNoteCollapsed(*note, false);
    // When the list keeps the focus, the note must not take it once it has loaded.
    m_ctx.focusAfterLoad = !keepFocus;
    // While m_initialFill is set, the tab's stored current note is left unchanged.
    if (!m_initialFill)
        m_ctx.database.Tabs().SetDefaultTabCurrentNote(note->m_noteId);
    if (m_ctx.noteList)
        m_ctx.noteList->ScrollToEntry(m_ctx.database.NoteUrl(*note));
    Refresh();
}

wxCoord CODrawLBox::OnMeasureItem(size_t) const
{
    return kItemHeight;
}

void CODrawLBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const
{
    const CSettings& s = m_ctx.database.Settings();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ColourFromSetting(s.ColorListBoxBackground())));
    dc.DrawRectangle(rect);
    if (IsSelected(n)) {
        const wxColour selection = ColourFromSetting(s.ColorListBoxBackgroundSelection());
        dc.SetPen(wxPen(selection, 3));
        dc.SetBrush(wxBrush(selection));
        // Inset 3 px left and right and 2 px top and bottom. For a row 200 px wide and 24 high,
        // the shape is 194 x 20 at (x+3, y+2), with corner radius 3.5 and a 3 px pen.
        dc.DrawRoundedRectangle(rect.x + 3, rect.y + 2, rect.width - 6, rect.height - 4, 3.5);
    }
}

void CODrawLBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    if (n >= m_lines.size())
        return;
    const Line& line = m_lines[n];
    const CNoteRecord& note = *line.note;
    const bool selected = IsSelected(n);
    dc.SetFont(selected ? m_selectedFont : m_itemFont);
    dc.SetTextForeground(selected ? *wxWHITE : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    const int iconY = rect.y + (rect.height - kIconSize) / 2;
    // The priority icon is drawn on every row at right-40; the reminder icon at right-20 only when
    // the note has an alarm.
    dc.DrawBitmap(IconBundle(PriorityIcon(note.m_priority)).GetBitmapFor(this), rect.GetRight() - 40, iconY, true);
    if (note.m_hasAlarm)
        dc.DrawBitmap(IconBundle(ReminderIcon(note)).GetBitmapFor(this), rect.GetRight() - 20, iconY, true);

    // The text box starts 6 px in and leaves 46 px for the icons, so a 200 px row gives 148 px; it
    // never goes below 0.
    const wxRect text(rect.x + 6, rect.y, std::max(0, rect.width - 6 - 46), rect.height);
    if (note.m_title.empty()) {
        // An untitled note still gets a line one can see and pick.
        line.titleCut = false;
        dc.SetFont(dc.GetFont().Italic());
        dc.SetTextForeground(selected ? wxColour(235, 235, 235) : wxColour(128, 128, 128));
        dc.DrawLabel(kUntitled, text, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
        return;
    }
    bool cut = false;
    // Pieces of the title are measured with the font already set on `dc`; `cut` reports whether
    // the result was shortened.
    const std::string drawn = CutTitleToWidth(
        note.m_title, text.width,
        [&dc](std::string_view piece) { return dc.GetTextExtent(wxString::FromUTF8(piece.data(), piece.size())).x; },
        cut);
    // titleCut is mutable because drawing is a const method.
    line.titleCut = cut;
    dc.DrawLabel(wxString::FromUTF8(drawn), text, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

void CODrawLBox::OnMotion(wxMouseEvent& event)
{
    // Skipped first so the base list still handles the motion.
    event.Skip();
    const int item = VirtualHitTest(event.GetPosition().y);
    // A point below the last row gives an invalid index, and NoteAt then returns null.
    const CNoteRecord* note = NoteAt(item);
    if (note && TitleCutAt(item)) {
        wxString tip = wxString::FromUTF8(note->m_title);
        if (tip.length() > kTooltipLimit)
            tip.Truncate(kTooltipLimit);
        // The tooltip is set only when its text changes, not on every mouse move.
        if (GetToolTipText() != tip)
            SetToolTip(tip);
    } else if (GetToolTip()) {
        UnsetToolTip();
    }
}
