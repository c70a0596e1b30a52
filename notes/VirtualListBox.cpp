/*
 * Implements CVirtualListBox2's bookkeeping: entries are stacked in m_entries order with rects
 * offset by -m_scrollPos, and only the entry whose url equals m_selectedUrl joins the visible set,
 * stretched to the client height plus one. Scrolling shifts every rect by the old position minus
 * the new one, then UpdateVisible shows, moves or hides panes through the four virtual pane
 * operations. Each such call runs inside PaneOperation, which counts nesting; scroll and
 * visibility requests made meanwhile wait in m_deferredScroll and m_deferredUpdate until
 * RunDeferred replays them. SetScrollRange has to follow every change of m_totalHeight so that
 * ClampScroll sees the current range.
 */
#include "notes/VirtualListBox.h"

#include <algorithm>

CVirtualListBox2::~CVirtualListBox2() = default;

// Only counts nesting; the deferred requests are replayed by RunDeferred, which is reached through
// UpdateVisible, not from here.
template <typename Operation> void CVirtualListBox2::PaneOperation(Operation&& operation)
{
    ++m_inPaneOperation;
    operation();
    --m_inPaneOperation;
}

// A deferred scroll wins over a deferred update and clears it, since ScrollToEntry lays out and
// updates the visible set itself.
void CVirtualListBox2::RunDeferred()
{
    // Each pass may defer again (its own pane operations run the loop too).
    while (m_inPaneOperation == 0 && (!m_deferredScroll.empty() || m_deferredUpdate)) {
        if (!m_deferredScroll.empty()) {
            // The url is taken out and the member cleared before the call, so a request made
            // during ScrollToEntry is kept for the next pass instead of being overwritten.
            const std::string url = std::move(m_deferredScroll);
            m_deferredScroll.clear();
            m_deferredUpdate = false;
            ScrollToEntry(url);
        } else {
            m_deferredUpdate = false;
            LayoutEntries();
            SetScrollRange();
            UpdateVisible(false);
        }
    }
}

NoteListEntry* CVirtualListBox2::AddEntry(int32_t height, std::string url, bool atEnd,
                                          std::unique_ptr<NoteListEntry> entry)
{
    // Top and bottom are set by LayoutEntries; the width follows the list's width at the time of
    // adding.
    entry->rect = {0, 0, m_clientWidth, height};
    entry->height = height;
    entry->shown = false;
    entry->url = std::move(url);
    NoteListEntry* added = entry.get();
    if (atEnd)
        m_entries.push_back(std::move(entry));
    else
        m_entries.insert(m_entries.begin(), std::move(entry));
    if (!m_suspended) {
        // Outside a suspension every added entry becomes the selected one, scrolled to from
        // position 0. With a duplicate url, FindEntry selects the earlier entry instead.
        m_scrollPos = 0;
        LayoutEntries();
        SetScrollRange();
        ScrollToEntry(added->url);
        RepaintList();
    }
    return added;
}

NoteListEntry* CVirtualListBox2::FindEntry(std::string_view url) const
{
    for (const auto& entry : m_entries)
        if (entry->url == url)
            return entry.get();
    return nullptr;
}

// A linear search by pointer; null when the entry is unknown or last.
NoteListEntry* CVirtualListBox2::NextEntry(const NoteListEntry* entry) const
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [entry](const auto& e) { return e.get() == entry; });
    if (it == m_entries.end() || ++it == m_entries.end())
        return nullptr;
    return it->get();
}

// Null when the entry is unknown or first.
NoteListEntry* CVirtualListBox2::PreviousEntry(const NoteListEntry* entry) const
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [entry](const auto& e) { return e.get() == entry; });
    if (it == m_entries.end() || it == m_entries.begin())
        return nullptr;
    return (--it)->get();
}

// Prefers an entry whose top is at or below the list's top edge; otherwise the first entry, which
// starts above it.
NoteListEntry* CVirtualListBox2::FirstVisibleEntry() const
{
    for (NoteListEntry* entry : m_visible)
        if (entry->rect.top >= 0)
            return entry;
    return m_visible.empty() ? nullptr : m_visible.front();
}

bool CVirtualListBox2::ScrollToEntry(std::string_view url)
{
    NoteListEntry* target = FindEntry(url);
    if (!target)
        return false;
    if (m_inPaneOperation > 0) {
        // A key handled while a pane was being put away or shown: the
        // newest choice wins once that pane is done.
        m_deferredScroll = target->url;
        return true;
    }
    // The selected entry fills the list; stretch it first so that the
    // range leaves room to bring it to the top.
    m_selectedUrl = target->url;
    // Example: client height 400, entries of 100 and 50 before the target: the target becomes 401
    // high, the total is 551, and `before` comes to 150.
    target->height = m_clientHeight + 1;
    LayoutEntries();
    SetScrollRange();
    int32_t before = 0;
    for (const auto& entry : m_entries) {
        if (entry.get() == target)
            break;
        before += entry->height;
    }
    // With the numbers above the limit is 551 - 400 + 1 = 152, so 150 is kept and the target's top
    // lands at 0.
    int32_t position = ClampScroll(before);
    // After LayoutEntries the target's top is before - m_scrollPos; shifting by m_scrollPos -
    // position brings it to before - position.
    MoveAll(m_scrollPos - position);
    m_scrollPos = position;
    UpdateVisible(false);
    return true;
}

void CVirtualListBox2::RelayoutKeepingPosition()
{
    LayoutEntries();
    SetScrollRange();
    ScrollTo(m_scrollPos);
    UpdateVisible(false);
    RepaintList();
}

bool CVirtualListBox2::ResizeEntry(std::string_view url, int32_t height)
{
    // A height below 1 is refused without a look-up.
    NoteListEntry* entry = height >= 1 ? FindEntry(url) : nullptr;
    if (!entry)
        return false;
    // On the selected entry this height does not last: UpdateVisibleNow sets it back to the client
    // height plus one.
    entry->height = height;
    RelayoutKeepingPosition();
    return true;
}

bool CVirtualListBox2::RemoveEntry(std::string_view url)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [url](const auto& e) { return e->url == url; });
    if (it == m_entries.end())
        return false;
    // Taken out of both vectors before any pane call, so look-ups made while those calls run no
    // longer find it.
    std::unique_ptr<NoteListEntry> entry = std::move(*it);
    m_entries.erase(it);
    std::erase(m_visible, entry.get());
    if (entry->shown) {
        PaneOperation([&] { HideEntry(*entry); });
        entry->shown = false;
    }
    // Ownership passes to DeleteEntry; `entry` is empty afterwards.
    PaneOperation([&] { DeleteEntry(std::move(entry)); });
    RelayoutKeepingPosition();
    return true;
}

void CVirtualListBox2::ClearAll()
{
    // Moved out first, so calls made during the pane operations see an empty list.
    std::vector<std::unique_ptr<NoteListEntry>> entries = std::move(m_entries);
    m_entries.clear();
    m_visible.clear();
    for (auto& entry : entries) {
        if (entry->shown) {
            PaneOperation([&] { HideEntry(*entry); });
            entry->shown = false;
        }
        PaneOperation([&] { DeleteEntry(std::move(entry)); });
    }
    // Requests made during those operations are dropped along with the selection.
    m_selectedUrl.clear();
    m_deferredScroll.clear();
    m_deferredUpdate = false;
    m_scrollPos = 0;
    LayoutEntries();
    SetScrollRange();
    RepaintList();
}

void CVirtualListBox2::ResumeLayout()
{
    m_suspended = false;
    // Lays out first because AddEntry skipped layout while suspended; the scroll range follows
    // because this recomputes m_totalHeight.
    UpdateVisible(true);
    SetScrollRange();
}

void CVirtualListBox2::SetListSize(int32_t width, int32_t height)
{
    m_clientWidth = width;
    m_clientHeight = height;
    UpdateVisible(false);
    SetScrollRange();
    // m_visibleHeight counts only the selected entry, so with no selection this runs whenever
    // entries exist and moves to the end of the range.
    if (m_visibleHeight < m_clientHeight && !m_entries.empty()) {
        LayoutEntries();
        int32_t position = ClampScroll(m_scrollMax - m_scrollPage + 1);
        MoveAll(m_scrollPos - position);
        m_scrollPos = position;
        UpdateVisible(false);
        SetScrollRange();
    }
    RepaintList();
}

void CVirtualListBox2::ScrollTo(int32_t position)
{
    position = ClampScroll(position);
    MoveAll(m_scrollPos - position);
    m_scrollPos = position;
    UpdateVisible(false);
}

void CVirtualListBox2::LayoutEntries()
{
    // Example: scroll position 150 and heights 100 and 50 give tops -150 and -50, and the next
    // entry starts at 0.
    int32_t top = -m_scrollPos;
    m_totalHeight = 0;
    for (auto& entry : m_entries) {
        entry->rect.top = top;
        entry->rect.bottom = top + entry->height;
        top = entry->rect.bottom;
        m_totalHeight += entry->height;
    }
}

void CVirtualListBox2::UpdateVisible(bool layoutFirst)
{
    // Panes may run the event loop inside an operation, so the visible set is left alone until it
    // returns.
    if (m_inPaneOperation > 0) {
        // Laid out again from the positions of then, once the operation is done.
        m_deferredUpdate = true;
        return;
    }
    UpdateVisibleNow(layoutFirst);
    RunDeferred();
}

void CVirtualListBox2::UpdateVisibleNow(bool layoutFirst)
{
    if (layoutFirst)
        LayoutEntries();
    m_visible.clear();
    m_totalHeight = 0;
    m_visibleHeight = 0;
    // Panes leave the screen before others arrive, so that the pool hands
    // the same pane set on instead of creating a second one.
    std::vector<NoteListEntry*> arriving;
    for (auto& item : m_entries) {
        NoteListEntry& entry = *item;
        // An empty selection matches no entry, even one with an empty url.
        const bool selected = !m_selectedUrl.empty() && entry.url == m_selectedUrl;
        if (selected) {
            entry.rect.bottom = entry.rect.top + m_clientHeight + 1;
            entry.height = m_clientHeight + 1;
        }
        m_totalHeight += entry.height;
        // Visible when any part lies in the client area; a top equal to the client height still
        // counts.
        if (selected && entry.rect.top <= m_clientHeight && entry.rect.bottom > 0) {
            m_visible.push_back(&entry);
            m_visibleHeight += entry.rect.top < 1 ? entry.rect.bottom + entry.rect.top : entry.height;
            entry.rect.right = m_clientWidth;
            arriving.push_back(&entry);
        } else if (entry.shown && !m_suspended) {
            PaneOperation([&] { HideEntry(entry); });
            entry.shown = false;
        }
    }
    for (NoteListEntry* entry : arriving) {
        if (m_suspended)
            continue;
        if (!entry->shown) {
            entry->saved = entry->rect;
            entry->shown = true;
            PaneOperation([&] { ShowEntry(*entry); });
        } else if (!(entry->rect == entry->saved)) {
            entry->saved = entry->rect;
            PaneOperation([&] { MoveEntry(*entry); });
        }
    }
}

void CVirtualListBox2::SetScrollRange()
{
    // Content no taller than the list gets a zero range, which ClampScroll turns into position 0.
    if (m_clientHeight < m_totalHeight) {
        m_scrollMax = m_totalHeight;
        m_scrollPage = m_clientHeight;
    } else {
        m_scrollMax = 0;
        m_scrollPage = 0;
    }
}

int32_t CVirtualListBox2::ClampScroll(int32_t position) const
{
    // Example: max 551 and page 400 allow positions 0 to 152.
    const int32_t limit = m_scrollMax > 0 ? m_scrollMax - m_scrollPage + 1 : 0;
    return std::max<int32_t>(0, std::min(position, limit));
}

void CVirtualListBox2::MoveAll(int32_t delta)
{
    if (delta == 0)
        return;
    for (auto& entry : m_entries) {
        entry->rect.top += delta;
        entry->rect.bottom += delta;
    }
}
