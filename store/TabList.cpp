/*
 * Keeps the user tabs as heap records owned through unique_ptr, so a reference returned by Add,
 * Find or operator[] stays valid while that record is in the list, even as the vector grows, is
 * reordered or loses other tabs. Each setter takes a const record and finds the list's own copy by
 * address through Own. A record that is not in the list is ignored without error. Reorder moves
 * pointers, not records, and Remove frees only the record it matches.
 */
#include "store/TabList.h"

#include <algorithm>

const CTabRecord* CTabList::Find(std::string_view name) const
{
    for (const auto& tab : m_tabs)
        if (tab->m_name == name)
            return tab.get();
    return nullptr;
}

// Matches by address, not by name, so two tabs with the same name stay apart. Returns null for a
// record from another list or one already removed.
CTabRecord* CTabList::Own(const CTabRecord& tab)
{
    for (auto& own : m_tabs)
        if (own.get() == &tab)
            return own.get();
    return nullptr;
}

const CTabRecord& CTabList::Add(std::string name, const TagSlots& tags)
{
    auto tab = std::make_unique<CTabRecord>();
    tab->m_name = std::move(name);
    tab->m_tagIds = tags;
    m_tabs.push_back(std::move(tab));
    return *m_tabs.back();
}

// Unlike Add, this keeps the record's sort order and current note as given.
void CTabList::Append(CTabRecord tab)
{
    m_tabs.push_back(std::make_unique<CTabRecord>(std::move(tab)));
}

void CTabList::Remove(const CTabRecord& tab)
{
    std::erase_if(m_tabs, [&tab](const auto& t) { return t.get() == &tab; });
}

void CTabList::Rename(const CTabRecord& tab, std::string name)
{
    if (CTabRecord* own = Own(tab))
        own->m_name = std::move(name);
}

void CTabList::SetSortOrder(const CTabRecord& tab, int32_t order)
{
    if (CTabRecord* own = Own(tab))
        own->m_sortOrder = order;
}

void CTabList::SetCurrentNote(const CTabRecord& tab, NoteId id)
{
    if (CTabRecord* own = Own(tab))
        own->m_currentNoteId = id;
}

// Example: tabs A,B,C,D and order {C,A}. The first loop moves C, then A, out of their slots and
// leaves them null, so the list becomes C,A,B,D. A pointer listed twice is taken once, because its
// slot is already empty the second time.
void CTabList::Reorder(const std::vector<const CTabRecord*>& order)
{
    std::vector<std::unique_ptr<CTabRecord>> ordered;
    ordered.reserve(m_tabs.size());
    for (const CTabRecord* record : order) {
        auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [record](const auto& t) { return t.get() == record; });
        if (it != m_tabs.end())
            ordered.push_back(std::move(*it));
    }
    // Only the slots the first loop did not empty still hold a record.
    for (auto& rest : m_tabs)
        if (rest)
            ordered.push_back(std::move(rest));
    m_tabs = std::move(ordered);
}

bool CTabList::DropTag(int32_t tagId)
{
    bool dropped = false;
    for (auto& tab : m_tabs)
        for (int32_t& slot : tab->m_tagIds)
            if (slot == tagId)
                slot = 0, dropped = true;
    return dropped;
}

void CTabList::Clear()
{
    m_tabs.clear();
    // 0 selects All Notes.
    m_current = 0;
    m_defaultTabCurrentNote = 0;
    m_defaultTabSort = 0;
    m_searchTabSort = 0;
}
