/*
 * Draws and drives the strip of tabs above the note list. m_items holds the two fixed entries,
 * "All Notes" and "Search", then the user tabs' names in the database's order. ItemRects lays them
 * out in wrapping rows for painting and hit tests. Clicks, keys and right clicks pick a tab
 * through ClickTab or SelectTab, which record the choice in the database's tab list and call
 * ShowTab. ShowTab empties the note list and sidebar, refills them with the notes that tab lets
 * through in its sort order, and selects its remembered note. The Add, Rename, Delete and Move
 * methods keep m_items and m_selected in step with the tab records.
 */
#include "ui/views/NoteTab.h"

#include <algorithm>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "platform/wx/WxColour.h"
#include "ui/base/AppContext.h"
#include "ui/base/MainMenu.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/QuillnoteView.h"
#include "ui/views/ToolbarSearch.h"
#include "ui/views/NoteTitle.h"
#include "ui/views/ODrawLBox.h"
#include "platform/wx/PaintArea.h"

namespace {

// Space left and right of a tab's name inside the tab.
constexpr int kPadX = 14;
// Space between tabs and at the strip's left and right edges.
constexpr int kGap = 2;

} // namespace

// The fixed-pixel bold font is used both to measure tabs in ItemRects and to draw them, so the hit
// areas match what is painted.
CNoteTab::CNoteTab(wxWindow* parent, CAppContext& ctx)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxCLIP_CHILDREN),
      m_font(wxFontInfo(wxSize(0, 16)).FaceName("Arial").Bold()), m_ctx(ctx)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CNoteTab::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CNoteTab::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &CNoteTab::OnRightDown, this);
    Bind(wxEVT_MOTION, &CNoteTab::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CNoteTab::OnLeave, this);
    // Focusable so the arrow keys reach OnKeyDown. Focus changes repaint because the dotted frame
    // depends on HasFocus.
    SetCanFocus(true);
    Bind(wxEVT_KEY_DOWN, &CNoteTab::OnKeyDown, this);
    for (auto type : {wxEVT_SET_FOCUS, wxEVT_KILL_FOCUS})
        Bind(type, [this](wxFocusEvent& event) {
            Refresh();
            event.Skip();
        });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Refresh();
        event.Skip();
    });
}

// Each tab is its text width plus 2 * kPadX wide. Rows are kGap apart, and every row is RowHeight
// tall.
std::vector<wxRect> CNoteTab::ItemRects() const
{
    std::vector<wxRect> rects;
    const int rowHeight = RowHeight();
    // The floor of 100 pixels is used while the client area is narrower, for example before the
    // window has been sized.
    const int width = std::max(GetClientSize().x, 100);
    int x = kGap, y = 2;
    for (const std::string& item : m_items) {
        int w = 0, h = 0;
        GetTextExtent(wxString::FromUTF8(item), &w, &h, nullptr, nullptr, &m_font);
        w += 2 * kPadX;
        // A tab that would cross the right margin wraps unless it is the first in its row, so an
        // over-wide tab still gets a row of its own. Example: width 300, tabs 120 and 200 wide.
        // The first sits at x = 2, and the second would end at 124 + 200 = 324 > 298, so it goes
        // to x = 2 on the next row.
        if (x > kGap && x + w > width - kGap) {
            x = kGap;
            y += rowHeight;
        }
        rects.emplace_back(x, y, w, rowHeight);
        x += w + kGap;
    }
    return rects;
}

// The strip's height is the last row's bottom plus 4 pixels. For example, rows 28 high with one
// row give 29 + 1 + 4 = 34. With no tabs it is one row plus the 2-pixel top margin.
int CNoteTab::TabRowHeight() const
{
    std::vector<wxRect> rects = ItemRects();
    if (rects.empty())
        return RowHeight() + 2 + 4;
    return rects.back().GetBottom() + 1 + 4;
}

// "Ag" spans both ascender and descender; 12 pixels of padding are added to that.
int CNoteTab::RowHeight() const
{
    int w = 0, h = 0;
    GetTextExtent("Ag", &w, &h, nullptr, nullptr, &m_font);
    return h + 12;
}

// Recomputes the layout on each call. Returns the tab's index, or -1 when the point lies outside
// every tab.
int CNoteTab::HitTest(const wxPoint& point) const
{
    std::vector<wxRect> rects = ItemRects();
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].Contains(point))
            return static_cast<int>(i);
    return -1;
}

void CNoteTab::OnPaint(wxPaintEvent& event)
{
    if (!PaintReachesOwnArea(*this)) {
        event.Skip();
        return;
    }
    wxAutoBufferedPaintDC dc(this);
    const CSettings& s = m_ctx.database.Settings();
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetBackground(wxBrush(face));
    dc.Clear();
    dc.SetFont(m_font);
    // The selected tab takes the note title's background colour, and the borders are a darker
    // shade of it.
    const wxColour selected = ColourFromSetting(s.ColorNoteTitleBackground());
    const wxColour border = selected.ChangeLightness(70);
    std::vector<wxRect> rects = ItemRects();
    const int bottom = TabRowHeight() - 1;
    dc.SetPen(wxPen(border));
    dc.DrawLine(0, bottom, GetClientSize().x, bottom);
    for (size_t i = 0; i < rects.size(); ++i) {
        wxRect r = rects[i];
        const bool isSelected = static_cast<int>(i) == m_selected;
        // The tab under the mouse is lightened and the other tabs are darkened a little.
        wxColour fill = isSelected ? selected : (static_cast<int>(i) == m_hot ? face.ChangeLightness(108) : face.ChangeLightness(94));
        if (isSelected)
            r.height = bottom - r.y + 1;
        dc.SetPen(wxPen(isSelected ? border : face.ChangeLightness(75)));
        dc.SetBrush(wxBrush(fill));
        // Drawn 4 pixels taller than its rect. For the last row, this brings a tab's lower edge
        // down onto the baseline.
        dc.DrawRoundedRectangle(r.x, r.y, r.width, r.height + 4, 4);
        if (isSelected) {
            // Overdraws the baseline under the selected tab in its own colour, so the tab looks
            // open to what lies below.
            dc.SetPen(wxPen(fill));
            dc.DrawLine(r.x + 1, bottom, r.GetRight(), bottom);
        }
        dc.SetTextForeground(isSelected ? wxColour(40, 30, 20) : wxColour(70, 70, 70));
        wxString text = wxString::FromUTF8(m_items[i]);
        wxSize extent = dc.GetTextExtent(text);
        // Uses rects[i] and not r, so the selected tab's stretched height does not push its name
        // down.
        const wxPoint at(r.x + kPadX, rects[i].y + (rects[i].height - extent.y) / 2);
        dc.DrawText(text, at);
        if (isSelected && HasFocus()) {
            // The keyboard is here: a dotted frame round the tab's name.
            dc.SetPen(wxPen(wxColour(40, 30, 20), 1, wxPENSTYLE_DOT));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(wxRect(at, extent).Inflate(3, 1));
        }
    }
}

void CNoteTab::OnKeyDown(wxKeyEvent& event)
{
    int index = -1;
    // Any modifier turns the key into 0 and so falls to the default case; those keys, such as
    // Ctrl+Left, are skipped on for others to handle.
    switch (event.HasAnyModifiers() ? 0 : event.GetKeyCode()) {
    case WXK_LEFT: index = m_selected - 1; break;
    case WXK_RIGHT: index = m_selected + 1; break;
    case WXK_HOME: index = 0; break;
    case WXK_END: index = ItemCount() - 1; break;
    default: event.Skip(); return;
    }
    // Moves past either end, or onto the tab already selected, are swallowed without effect; for
    // example, Left on "All Notes" does nothing.
    if (index < 0 || index >= ItemCount() || index == m_selected)
        return;
    ClickTab(index);
    // The keys stay here for the next tab; the note shown keeps from the focus.
    m_ctx.focusAfterLoad = false;
    SetFocus();
}

void CNoteTab::OnMotion(wxMouseEvent& event)
{
    // Repaints only when the tab under the mouse changes.
    int hot = HitTest(event.GetPosition());
    if (hot != m_hot) {
        m_hot = hot;
        Refresh();
    }
}

void CNoteTab::OnLeave(wxMouseEvent&)
{
    if (m_hot != -1) {
        m_hot = -1;
        Refresh();
    }
}

void CNoteTab::OnLeftDown(wxMouseEvent& event)
{
    int index = HitTest(event.GetPosition());
    if (index >= 0)
        ClickTab(index);
}

// Selects the tab while keeping every remembered note (SelectTab(true)), so the menu that follows
// acts on that tab. Unlike ClickTab, it does not store the note shown for the tab being left.
void CNoteTab::OnRightDown(wxMouseEvent& event)
{
    int index = HitTest(event.GetPosition());
    if (index < 0)
        return;
    if (index != m_selected) {
        m_selected = index;
        if (index != kSearch)
            m_ctx.database.Tabs().SetCurrent(index);
        Refresh();
        SelectTab(true);
    }
    std::unique_ptr<wxMenu> menu(BuildTabStripMenu());
    CMenuOpenScope open(m_ctx);
    PopupMenu(menu.get(), event.GetPosition());
}

// The leaving tab's note must be stored before m_selected changes, because CurrentUserTab reads
// m_selected. The Search tab is never stored as current, and its note is not remembered.
void CNoteTab::ClickTab(int index)
{
    if (index < 0 || index >= ItemCount() || index == m_selected)
        return;
    CNoteDatabase& db = m_ctx.database;
    if (index != kSearch)
        db.Tabs().SetCurrent(index);
    // The first visible entry stands for the note on screen.
    NoteListEntry* visible = m_ctx.noteList ? m_ctx.noteList->FirstVisibleEntry() : nullptr;
    if (visible && visible->record) {
        if (const CTabRecord* leaving = CurrentUserTab())
            db.Tabs().SetCurrentNote(*leaving, visible->record->m_noteId);
        else if (m_selected == kAllNotes)
            db.Tabs().SetDefaultTabCurrentNote(visible->record->m_noteId);
    }
    m_selected = index;
    Refresh();
    ShowIndex(index);
}

// When Search is already selected, it is refilled with the new hits; ClickTab would return early
// for the same index.
void CNoteTab::ShowSearchResults()
{
    if (m_selected == kSearch)
        ShowIndex(kSearch);
    else
        ClickTab(kSearch);
}

// A user tab whose name no longer finds a record shows nothing, and the list stays as it was.
void CNoteTab::ShowIndex(int index)
{
    if (index == kAllNotes)
        ShowTab(TabKind::AllNotes, nullptr);
    else if (index == kSearch)
        ShowTab(TabKind::Search, nullptr);
    else if (const CTabRecord* tab = m_ctx.database.Tabs().Find(m_items[index]))
        ShowTab(TabKind::User, tab);
}

// Indexes 0 and 1 are the fixed tabs, so only indexes from 2 name a user tab.
const CTabRecord* CNoteTab::CurrentUserTab() const
{
    if (m_selected < 2 || m_selected >= ItemCount())
        return nullptr;
    return m_ctx.database.Tabs().Find(m_items[m_selected]);
}

// The strip is rebuilt from the records and the tab stored as current is shown again.
void CNoteTab::Rebuild()
{
    CNoteDatabase& db = m_ctx.database;
    m_items = {"All Notes", "Search"};
    for (const CTabRecord& tab : db.Tabs())
        m_items.push_back(tab.m_name);
    m_hot = -1;
    Refresh();
    // A stored index outside the strip leaves no tab selected and nothing shown.
    if (db.Tabs().Current() >= ItemCount() || db.Tabs().Current() < 0) {
        m_selected = -1;
        return;
    }
    // Indexes 0 and 1 both reopen as All Notes, and the current index is reset to 0, so Search
    // never comes back from a stored index.
    if (db.Tabs().Current() < 2) {
        db.Tabs().SetCurrent(0);
        m_selected = kAllNotes;
        ShowTab(TabKind::AllNotes, nullptr);
        return;
    }
    m_selected = db.Tabs().Current();
    if (const CTabRecord* tab = db.Tabs().Find(m_items[m_selected]))
        ShowTab(TabKind::User, tab);
}

// With keep false, the tab's remembered note is reset to 0, so ShowTab falls back to the first
// listed note.
void CNoteTab::SelectTab(bool keep)
{
    CNoteDatabase& db = m_ctx.database;
    if (m_selected == kAllNotes) {
        if (!keep)
            db.Tabs().SetDefaultTabCurrentNote(0);
        // The sort order is written into the tab's record before ShowTab reads it back from there.
        db.Tabs().SetDefaultTabSort(m_currentSortOrder);
        ShowTab(TabKind::AllNotes, nullptr);
    } else if (m_selected == kSearch) {
        db.Tabs().SetSearchTabSort(m_currentSortOrder);
        ShowTab(TabKind::Search, nullptr);
    } else if (const CTabRecord* tab = CurrentUserTab()) {
        if (!keep)
            db.Tabs().SetCurrentNote(*tab, 0);
        db.Tabs().SetSortOrder(*tab, m_currentSortOrder);
        ShowTab(TabKind::User, tab);
    }
}

void CNoteTab::ReloadKeepingNote()
{
    // The tab's remembered note is only brought up to date when the tab is
    // left: the note on screen becomes it first, so the reload shows it again.
    RememberCurrentNote();
    SelectTab(true);
}

// An out-of-range order is ignored. m_currentSortOrder is set first, because SelectTab stores it
// into the tab.
void CNoteTab::ChangeSortOrder(int order)
{
    if (order < 0 || order >= kSortOrderCount)
        return;
    m_currentSortOrder = order;
    ReloadKeepingNote();
    (void)m_ctx.SaveTabs(); // a failure is told, and the next save writes this too
}

// Refills the list and sidebar with the notes the tab lets through.
void CNoteTab::ShowTab(TabKind kind, const CTabRecord* tab)
{
    if (!m_ctx.noteList || !m_ctx.sidebar)
        return;
    CNoteDatabase& db = m_ctx.database;
    // Pointers into the current list are cleared first, as the list is emptied next.
    m_ctx.noteList->m_currentPane = nullptr;
    m_ctx.noteList->m_dragFrame = nullptr;
    m_ctx.focusedDocWindow = nullptr;
    m_ctx.noteList->ClearAll();

    const int order = kind == TabKind::AllNotes ? db.Tabs().DefaultTabSort()
                      : kind == TabKind::Search ? db.Tabs().SearchTabSort()
                                                : tab->m_sortOrder;
    // A stored order outside the range is pulled to the nearest end, for example 9 becomes
    // kSortOrderCount - 1.
    m_currentSortOrder = std::clamp(order, 0, kSortOrderCount - 1);
    if (m_ctx.toolbar)
        m_ctx.toolbar->ShowSortOrder(m_currentSortOrder);
    const std::vector<const CNoteRecord*> notes = db.GetSortedNotes(m_currentSortOrder);

    m_ctx.selectedTitleBar = nullptr;
    m_ctx.noteList->SuspendLayout();
    m_ctx.sidebar->ClearNotes();
    std::vector<const CNoteRecord*> listed;
    listed.reserve(notes.size());
    // Deleted notes are skipped in every tab. Search needs a hit, and a user tab needs the note to
    // carry at least one of its tag ids, so a user tab without tag ids lists no notes.
    for (const CNoteRecord* note : notes) {
        if (note->m_deleted)
            continue;
        if (kind == TabKind::Search && !note->m_searchHit)
            continue;
        if (kind == TabKind::User &&
            std::none_of(tab->m_tagIds.begin(), tab->m_tagIds.end(), [note](int32_t id) { return note->HasTag(id); }))
            continue;
        listed.push_back(note);
        m_ctx.noteList->AddNote(note, false, true);
    }
    const int count = static_cast<int>(listed.size());
    m_ctx.sidebar->SetNotes(listed);
    m_ctx.noteList->ResumeLayout();

    const CNoteRecord* chosen = nullptr;
    // A remembered id of 0 means none.
    if (m_ctx.sidebar->NoteCount() > 0) {
        const NoteId remembered = kind == TabKind::User ? tab->m_currentNoteId : db.Tabs().DefaultTabCurrentNote();
        if (remembered > 0)
            chosen = db.FindNoteById(remembered);
        // A remembered note that this tab no longer lists (deleted, or moved
        // to other tabs) gives way to the first one, rather than an empty view.
        if (!chosen || m_ctx.sidebar->IndexOf(chosen) < 0)
            chosen = m_ctx.sidebar->NoteAt(0);
    }
    if (chosen)
        m_ctx.sidebar->SelectNoteInSidebar(chosen);
    m_ctx.noteList->Refresh();
    // The remembered note chosen above, or the first listed note, has been selected by now; the
    // flag is cleared only after that selection.
    m_ctx.sidebar->m_initialFill = false;
    db.ShowCounts(count);
}

// Only appends the name; the selection and the view are unchanged.
void CNoteTab::AddTabItem(const std::string& name)
{
    m_items.push_back(name);
    Refresh();
}

// The search starts at 2, so the fixed names are never renamed. Only the first match is renamed,
// and the view is refilled when that tab is the one shown.
void CNoteTab::RenameTabItem(const std::string& oldName, const std::string& newName)
{
    for (int i = 2; i < ItemCount(); ++i) {
        if (m_items[i] == oldName) {
            m_items[i] = newName;
            Refresh();
            if (i == m_selected)
                if (const CTabRecord* tab = m_ctx.database.Tabs().Find(newName))
                    ShowTab(TabKind::User, tab);
            return;
        }
    }
}

// Whichever tab was selected, the strip goes back to All Notes after the removal.
void CNoteTab::DeleteTabItem(const std::string& name)
{
    for (int i = 2; i < ItemCount(); ++i) {
        if (m_items[i] == name) {
            m_selected = kAllNotes;
            m_ctx.database.Tabs().SetCurrent(0);
            m_items.erase(m_items.begin() + i);
            Refresh();
            ShowTab(TabKind::AllNotes, nullptr);
            return;
        }
    }
}

// Needs at least two user tabs. The search starts at 3, so a user tab never moves before the fixed
// ones. Example: [All, Search, A, B] with B selected gives [All, Search, B, A], with selected and
// current index 2.
void CNoteTab::MoveTabItemLeft(const std::string& name)
{
    if (ItemCount() < 4)
        return;
    for (int i = 3; i < ItemCount(); ++i) {
        if (m_items[i] == name) {
            std::swap(m_items[i], m_items[i - 1]);
            if (m_selected == i) {
                m_selected = i - 1;
                m_ctx.database.Tabs().SetCurrent(m_selected);
            } else if (m_selected == i - 1)
                m_selected = i; // the neighbour keeps its selection where it went
            Refresh();
            return;
        }
    }
}

// Mirrors MoveTabItemLeft; the last tab is never matched, so it cannot move further right.
void CNoteTab::MoveTabItemRight(const std::string& name)
{
    if (ItemCount() < 4)
        return;
    for (int i = 2; i + 1 < ItemCount(); ++i) {
        if (m_items[i] == name) {
            std::swap(m_items[i], m_items[i + 1]);
            if (m_selected == i) {
                m_selected = i + 1;
                m_ctx.database.Tabs().SetCurrent(m_selected);
            } else if (m_selected == i + 1)
                m_selected = i;
            Refresh();
            return;
        }
    }
}

// For a user tab, this also stores the tab's index as current. With Search selected, nothing is
// remembered.
void CNoteTab::RememberCurrentNote()
{
    NoteListEntry* visible = m_ctx.noteList ? m_ctx.noteList->FirstVisibleEntry() : nullptr;
    if (!visible || !visible->record)
        return;
    CNoteDatabase& db = m_ctx.database;
    if (const CTabRecord* tab = CurrentUserTab()) {
        db.Tabs().SetCurrent(m_selected);
        db.Tabs().SetCurrentNote(*tab, visible->record->m_noteId);
    } else if (m_selected == kAllNotes) {
        db.Tabs().SetDefaultTabCurrentNote(visible->record->m_noteId);
    }
}

// All Notes, Search and no selection accept every note; a user tab accepts a note that carries any
// of its tag ids.
bool CNoteTab::NoteBelongsToCurrentTab(const CNoteRecord& note) const
{
    const CTabRecord* tab = CurrentUserTab();
    if (!tab)
        return true;
    return std::any_of(tab->m_tagIds.begin(), tab->m_tagIds.end(), [&note](int32_t id) { return note.HasTag(id); });
}
