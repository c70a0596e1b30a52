#pragma once
#include <array>
#include <cstdint>
#include <string>

// A note's identifier: its creation time in seconds since 1970-01-01 00:00 UTC,
// made unique among the note files. It names the note's files.
using NoteId = int64_t;

struct CAlarmRecord;

inline constexpr int kTagSlots = 5;
using TagSlots = std::array<int32_t, kTagSlots>;

// One note. Owned by CNoteDatabase, which lends it out read-only and changes
// it only through its own operations; everything else holds plain pointers,
// which the next Load invalidates.
struct CNoteRecord final {
    std::string m_title;
    // "<NoteId>.htm" in the html folder. The note's file:// URL (the key the
    // views name a note by) and its plain-text companion are made from it by
    // CNoteDatabase::NoteUrl and TextPath, not kept in every record.
    std::string m_fileName;
    uint32_t m_height = 100;
    uint8_t m_deleted = 0;
    uint8_t m_collapsed = 0;
    NoteId m_noteId = 0;
    int64_t m_modified = 0;
    uint8_t m_reserved = 0;  // kept in the file and written back unchanged
    uint8_t m_searchHit = 0; // transient: listed under "Search"
    TagSlots m_tagIds{};
    uint8_t m_editable = 0;
    uint8_t m_priority = 3; // 1 Critical .. 5 Lowest
    int32_t m_hasAlarm = 0; // reminder event type: 0 none, 1 one time, 2 daily
    CAlarmRecord* m_alarm = nullptr; // not owned
    uint8_t m_alarmActive = 0;       // m_alarm has a pending due time

    bool HasTag(int32_t tagId) const;

    // Records live side by side in a pool of large blocks: a load of a
    // hundred thousand notes would otherwise spend most of its time on the
    // system handing out fresh pages one at a time.
    static void* operator new(size_t size);
    static void operator delete(void* record, size_t size) noexcept;
};

struct CTagRecord {
    std::string m_name;
    int32_t m_id = 0;
};

// A user tab: lists the notes that carry one of its tags.
struct CTabRecord {
    std::string m_name;
    NoteId m_currentNoteId = 0;
    int32_t m_sortOrder = 0; // a SortOrder value
    TagSlots m_tagIds{};
};

enum SortOrder : int32_t {
    SortInsertion = 0,
    SortPriority = 1,
    SortDueDate = 2,
    SortModifiedLatest = 3,
    SortModifiedOldest = 4,
    SortCreatedLatest = 5,
    SortCreatedOldest = 6,
};
inline constexpr int kSortOrderCount = 7;

// The labels of the sort box, by SortOrder value.
const char* SortOrderLabel(int order);

inline constexpr const char* kPriorityNames[] = {"", "Critical", "High", "Medium", "Low", "Lowest"};
