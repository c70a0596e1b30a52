#pragma once
#include <string>
#include <vector>
#include <wx/font.h>
#include <wx/window.h>

#include "store/NoteDatabase.h"

class CAppContext;
class CHTMLListBox;

// The row of tabs above the note list: "All Notes", "Search" and the user
// tabs. Choosing one refills the note list and the sidebar in the tab's
// sort order and reselects the note last shown there. The note list is a
// child of this window.
class CNoteTab : public wxWindow {
public:
    static constexpr int kAllNotes = 0;
    static constexpr int kSearch = 1;

    CNoteTab(wxWindow* parent, CAppContext& ctx);

    void Rebuild();
    void SelectTab(bool keep);
    // Fills the current tab again (its order or its notes changed), showing
    // the note that is on screen now.
    void ReloadKeepingNote();
    void ShowTab(TabKind kind, const CTabRecord* tab);
    void AddTabItem(const std::string& name);
    void RenameTabItem(const std::string& oldName, const std::string& newName);
    void DeleteTabItem(const std::string& name);
    void MoveTabItemLeft(const std::string& name);
    void MoveTabItemRight(const std::string& name);
    void RememberCurrentNote();
    bool NoteBelongsToCurrentTab(const CNoteRecord& note) const;

    // What a left press on tab `index` does: leave the current tab and show that one.
    void ClickTab(int index);
    // Lists the notes the last search found, under "Search".
    void ShowSearchResults();
    // The sort box's choice for the current tab (the formatting toolbar calls this).
    void ChangeSortOrder(int order);
    int CurrentSortOrder() const { return m_currentSortOrder; }
    int SelectedIndex() const { return m_selected; }
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    const std::string& ItemText(int index) const { return m_items[index]; }
    // The user tab selected now; none for "All Notes" and "Search".
    const CTabRecord* CurrentUserTab() const;
    int TabRowHeight() const;

    // F6 brings the keyboard here (Tab passes by); Left, Right, Home and End then choose a tab.
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    void OnKeyDown(wxKeyEvent& event);
    void ShowIndex(int index);
    std::vector<wxRect> ItemRects() const;
    int HitTest(const wxPoint& point) const;
    int RowHeight() const;
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    wxFont m_font;
    std::vector<std::string> m_items;
    int m_selected = -1;
    int m_hot = -1;
    int m_currentSortOrder = 0;
    CAppContext& m_ctx;
};
