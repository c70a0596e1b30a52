#pragma once
#include <vector>
#include <wx/font.h>
#include <wx/vlbox.h>

class CAppContext;
struct CNoteRecord;

// The sidebar's list of the current tab's notes: one line per note with its
// title (cut with "..." when too long), priority and reminder icons. The
// selection decides which note the note list shows.
class CODrawLBox : public wxVListBox {
public:
    static constexpr int kForceChange = 100000;

    CODrawLBox(wxWindow* parent, CAppContext& ctx);

    void AppendNote(const CNoteRecord* note);
    // Replaces every line at once (a tab being filled).
    void SetNotes(const std::vector<const CNoteRecord*>& notes);
    void InsertNoteAtTop(const CNoteRecord* note);
    void RemoveNoteAt(int index);
    void ClearNotes();
    int IndexOf(const CNoteRecord* note) const;
    const CNoteRecord* NoteAt(int index) const;
    int NoteCount() const { return static_cast<int>(m_lines.size()); }
    // Whether line `index` shows its title shortened, as last drawn.
    bool TitleCutAt(int index) const;
    // Selects the note's line and shows the note; nothing when it is not listed.
    void SelectNoteInSidebar(const CNoteRecord* note);
    // Selects line `index` as a click would.
    void SelectIndex(int index);
    // Shows the selected note. The note takes the focus unless `keepFocus`
    // (the user is moving through the list with the mouse or the keys).
    void OnSidebarSelChange(bool keepFocus = false);

    int m_lastSelection = -1;
    bool m_initialFill = true;

private:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnListBox(wxCommandEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    struct Line {
        const CNoteRecord* note; // not owned
        mutable bool titleCut;   // the drawing shortened the title (the tooltip then shows it whole)
    };
    CAppContext& m_ctx;
    std::vector<Line> m_lines;
    wxFont m_itemFont;
    wxFont m_selectedFont;
};
