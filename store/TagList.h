#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/NoteRecord.h"
#include "store/RecordView.h"

// The user's tags in the settings file's order, and the identifier the next
// new tag takes: always past every identifier the list has held since it
// was last cleared. A record keeps its address while it is in the list.
class CTagList {
public:
    CRecordView<CTagRecord> Records() const { return CRecordView<CTagRecord>(m_tags); }
    auto begin() const { return Records().begin(); }
    auto end() const { return Records().end(); }
    size_t size() const { return m_tags.size(); }
    bool empty() const { return m_tags.empty(); }
    const CTagRecord& operator[](size_t i) const { return *m_tags[i]; }

    const CTagRecord* Find(int32_t id) const;
    int32_t NextId() const { return m_nextId; }
    // The next identifier, taken for a tag that joins the list later (Replace).
    int32_t TakeNextId() { return m_nextId++; }
    // A new tag named `name`, last, with the next identifier.
    const CTagRecord& Add(std::string name);
    // A tag with an identifier of its own (as the settings file lists it),
    // last; the next identifier moves past it.
    void AddWithId(std::string name, int32_t id);
    // The list becomes `tags`, in their order; the next identifier stays.
    void Replace(const std::vector<CTagRecord>& tags);
    void Rename(const CTagRecord& tag, std::string name);
    // Takes the tag out of the list and hands it to the caller; none when absent.
    std::unique_ptr<CTagRecord> Take(int32_t id);
    // No tags, and 1 the next identifier.
    void Clear();

private:
    std::vector<std::unique_ptr<CTagRecord>> m_tags;
    int32_t m_nextId = 1;
};
