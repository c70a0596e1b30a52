#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CNoteContainer;
class CNoteTitle;
class CNotePane;
struct CNoteRecord;

struct CEntryRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const CEntryRect&) const = default;
};

// One listed note. Owned by the list; the pane set is the list's while shown.
struct NoteListEntry {
    std::string url;   // the note's m_url: the key of every look-up (exact)
    std::string title;
    CEntryRect rect;   // in list client coordinates; top and bottom move with scrolling
    CEntryRect saved;  // the rectangle when the pane was last placed
    int32_t height = 0;
    bool shown = false;
    CNoteContainer* frame = nullptr;
    CNoteTitle* titleBar = nullptr;
    CNotePane* pane = nullptr;
    const CNoteRecord* record = nullptr; // not owned
};

// A vertical list of variable-height entries stacked top to bottom, of which
// only the selected one is on screen, stretched to the list's height. It
// keeps positions, the scroll range and the visible set, and calls the four
// pane operations a window supplies. No window code here, so tests reach it.
class CVirtualListBox2 {
public:
    virtual ~CVirtualListBox2();

    // Puts `entry` last (`atEnd`) or first with the given height and url.
    NoteListEntry* AddEntry(int32_t height, std::string url, bool atEnd, std::unique_ptr<NoteListEntry> entry);
    NoteListEntry* FindEntry(std::string_view url) const;
    NoteListEntry* NextEntry(const NoteListEntry* entry) const;
    NoteListEntry* PreviousEntry(const NoteListEntry* entry) const;
    // The first visible entry; none when nothing is on screen.
    NoteListEntry* FirstVisibleEntry() const;
    // Makes the entry with `url` the selected one and scrolls to it; false when absent.
    // Asked for from inside a pane operation (which may run the event loop),
    // it is done once that operation has returned.
    bool ScrollToEntry(std::string_view url);
    // Refused (false) for a height below 1 or an unknown url.
    bool ResizeEntry(std::string_view url, int32_t height);
    bool RemoveEntry(std::string_view url);
    void ClearAll();
    // While suspended, adding entries neither lays out nor calls the pane operations.
    void SuspendLayout() { m_suspended = true; }
    // Ends a suspension: update the visible panes and set the scroll range.
    void ResumeLayout();
    // The list window changed size.
    void SetListSize(int32_t width, int32_t height);
    // Scrolls to `position`, clamped to the range.
    void ScrollTo(int32_t position);

    const std::vector<std::unique_ptr<NoteListEntry>>& Entries() const { return m_entries; }
    const std::vector<NoteListEntry*>& VisibleEntries() const { return m_visible; }
    const std::string& SelectedUrl() const { return m_selectedUrl; }
    int32_t ScrollPosition() const { return m_scrollPos; }
    int32_t ScrollMax() const { return m_scrollMax; }
    int32_t ScrollPage() const { return m_scrollPage; }
    int32_t TotalHeight() const { return m_totalHeight; }
    int32_t ListWidth() const { return m_clientWidth; }
    int32_t ListHeight() const { return m_clientHeight; }

protected:
    virtual void ShowEntry(NoteListEntry& entry) = 0;
    virtual void HideEntry(NoteListEntry& entry) = 0;
    // Frees the entry and, when it holds one, its pane set.
    virtual void DeleteEntry(std::unique_ptr<NoteListEntry> entry) = 0;
    virtual void MoveEntry(NoteListEntry& entry) = 0;
    // Repaints the list window; nothing by default.
    virtual void RepaintList() {}

    void LayoutEntries();
    // Recomputes the visible set and shows, moves or hides panes.
    void UpdateVisible(bool layoutFirst);
    void SetScrollRange();
    int32_t ClampScroll(int32_t position) const;
    void MoveAll(int32_t delta);

private:
    // Lays the entries out again after one changed, keeping the scroll position.
    void RelayoutKeepingPosition();
    void UpdateVisibleNow(bool layoutFirst);
    // Calls a pane operation; requests to move the list made while it runs wait for its end.
    template <typename Operation> void PaneOperation(Operation&& operation);
    void RunDeferred();

    std::vector<std::unique_ptr<NoteListEntry>> m_entries;
    std::vector<NoteListEntry*> m_visible;
    int32_t m_clientWidth = 0;
    int32_t m_clientHeight = 0;
    int32_t m_scrollPos = 0;
    int32_t m_scrollMax = 0;
    int32_t m_scrollPage = 0;
    int32_t m_totalHeight = 0;
    int32_t m_visibleHeight = 0;
    bool m_suspended = false;
    std::string m_selectedUrl;
    int m_inPaneOperation = 0;
    std::string m_deferredScroll; // the entry to select once no pane operation runs
    bool m_deferredUpdate = false;
};
