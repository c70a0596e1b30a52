/*
 * Owns tags through unique_ptr, so their addresses stay put. Identifiers come from m_nextId: Add
 * and TakeNextId advance it, and AddWithId pushes it past any larger identifier that is read in.
 * Replace swaps the records but leaves the counter alone, and Clear resets it to 1.
 */
#include "store/TagList.h"

#include <algorithm>
#include <cstdint>

const CTagRecord* CTagList::Find(int32_t id) const
{
    for (const auto& tag : m_tags)
        if (tag->m_id == id)
            return tag.get();
    return nullptr;
}

const CTagRecord& CTagList::Add(std::string name)
{
    m_tags.push_back(std::make_unique<CTagRecord>(CTagRecord{std::move(name), m_nextId++}));
    return *m_tags.back();
}

void CTagList::AddWithId(std::string name, int32_t id)
{
    // Example: identifiers 3 and 7 are read in, so the next one is 8. At INT32_MAX the counter
    // stays there instead of overflowing.
    if (id >= m_nextId)
        m_nextId = id == INT32_MAX ? INT32_MAX : id + 1;
    m_tags.push_back(std::make_unique<CTagRecord>(CTagRecord{std::move(name), id}));
}

// Stores copies, so references to the records that were here before no longer point into the list.
void CTagList::Replace(const std::vector<CTagRecord>& tags)
{
    m_tags.clear();
    for (const CTagRecord& tag : tags)
        m_tags.push_back(std::make_unique<CTagRecord>(tag));
}

void CTagList::Rename(const CTagRecord& tag, std::string name)
{
    for (auto& own : m_tags)
        if (own.get() == &tag)
            own->m_name = std::move(name);
}

// The caller owns the record once it is erased. The record's address stays the same after the
// move.
std::unique_ptr<CTagRecord> CTagList::Take(int32_t id)
{
    auto it = std::find_if(m_tags.begin(), m_tags.end(), [id](const auto& t) { return t->m_id == id; });
    if (it == m_tags.end())
        return nullptr;
    std::unique_ptr<CTagRecord> tag = std::move(*it);
    m_tags.erase(it);
    return tag;
}

void CTagList::Clear()
{
    m_tags.clear();
    m_nextId = 1;
}
