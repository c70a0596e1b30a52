#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/NoteRecord.h"
#include "store/RecordView.h"

// The tab strip as the settings file keeps it: the user tabs in display
// order, each with its sort order and the note it last showed; which tab is
// selected; and the same two things for the fixed tabs ("All Notes" and
// "Search", which remembers no note). A record keeps its address while it is
// in the list.
class CTabList {
public:
    CRecordView<CTabRecord> Records() const { return CRecordView<CTabRecord>(m_tabs); }
    auto begin() const { return Records().begin(); }
    auto end() const { return Records().end(); }
    size_t size() const { return m_tabs.size(); }
    bool empty() const { return m_tabs.empty(); }
    const CTabRecord& operator[](size_t i) const { return *m_tabs[i]; }

    const CTabRecord* Find(std::string_view name) const;
    // A new tab, last.
    const CTabRecord& Add(std::string name, const TagSlots& tags);
    // A tab whole (as the settings file lists it), last.
    void Append(CTabRecord tab);
    void Remove(const CTabRecord& tab);
    void Rename(const CTabRecord& tab, std::string name);
    void SetSortOrder(const CTabRecord& tab, int32_t order);
    void SetCurrentNote(const CTabRecord& tab, NoteId id);
    // The tabs of `order` come first, in that order; the others follow in theirs.
    void Reorder(const std::vector<const CTabRecord*>& order);
    // Every tab lets go of the tag; true when one had it.
    bool DropTag(int32_t tagId);

    // The selected tab: 0 All Notes, 1 Search, 2 on the user tabs.
    int32_t Current() const { return m_current; }
    void SetCurrent(int32_t index) { m_current = index; }
    NoteId DefaultTabCurrentNote() const { return m_defaultTabCurrentNote; }
    void SetDefaultTabCurrentNote(NoteId id) { m_defaultTabCurrentNote = id; }
    int32_t DefaultTabSort() const { return m_defaultTabSort; }
    void SetDefaultTabSort(int32_t order) { m_defaultTabSort = order; }
    int32_t SearchTabSort() const { return m_searchTabSort; }
    void SetSearchTabSort(int32_t order) { m_searchTabSort = order; }

    // No user tabs, and every remembered value 0.
    void Clear();

private:
    CTabRecord* Own(const CTabRecord& tab);

    std::vector<std::unique_ptr<CTabRecord>> m_tabs;
    int32_t m_current = 0;
    NoteId m_defaultTabCurrentNote = 0;
    int32_t m_defaultTabSort = 0;
    int32_t m_searchTabSort = 0;
};
