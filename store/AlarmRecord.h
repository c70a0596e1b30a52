#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/NoteRecord.h"

// The pending due times of a reminder, at most one a weekday, kept inside
// the record: scheduling the reminders of a large store then allocates
// nothing. Reads like a vector, and converts to and from one.
class CDueTimes {
public:
    static constexpr size_t kCapacity = 7;
    using value_type = int64_t;
    using size_type = size_t;
    using iterator = int64_t*;
    using const_iterator = const int64_t*;

    CDueTimes() = default;
    CDueTimes(std::initializer_list<int64_t> times) { assign(times.begin(), times.end()); }
    CDueTimes(const std::vector<int64_t>& times) { assign(times.data(), times.data() + times.size()); }
    CDueTimes& operator=(std::initializer_list<int64_t> times)
    {
        assign(times.begin(), times.end());
        return *this;
    }
    CDueTimes& operator=(const std::vector<int64_t>& times)
    {
        assign(times.data(), times.data() + times.size());
        return *this;
    }
    operator std::vector<int64_t>() const { return std::vector<int64_t>(begin(), end()); }

    // Throws std::length_error for more than kCapacity times.
    void assign(const int64_t* first, const int64_t* last)
    {
        if (last - first > static_cast<std::ptrdiff_t>(kCapacity))
            throw std::length_error("a reminder has at most one due time a weekday");
        std::copy(first, last, m_times);
        m_count = static_cast<uint8_t>(last - first);
    }
    void push_back(int64_t time)
    {
        if (m_count == kCapacity)
            throw std::length_error("a reminder has at most one due time a weekday");
        m_times[m_count++] = time;
    }
    void clear() { m_count = 0; }

    bool empty() const { return m_count == 0; }
    size_t size() const { return m_count; }
    int64_t operator[](size_t i) const { return m_times[i]; }
    int64_t& operator[](size_t i) { return m_times[i]; }
    const int64_t* begin() const { return m_times; }
    const int64_t* end() const { return m_times + m_count; }
    int64_t* begin() { return m_times; }
    int64_t* end() { return m_times + m_count; }

    bool operator==(const CDueTimes& other) const { return std::equal(begin(), end(), other.begin(), other.end()); }
    bool operator==(const std::vector<int64_t>& other) const
    {
        return std::equal(begin(), end(), other.begin(), other.end());
    }

private:
    int64_t m_times[kCapacity] = {};
    uint8_t m_count = 0;
};

// A note's reminder. Owned by the alarm list (reminders/), which builds on the
// store; the record and the interface below live here so that a note can link
// to its reminder without the store depending on the reminders.
struct CAlarmRecord {
    enum EventType : int32_t { EventNone = 0, EventOneTime = 1, EventDaily = 2 };
    enum Notify : uint8_t { NotifyPopup = 1, NotifySound = 2, NotifyEmail = 4 };

    NoteId m_noteId = 0;
    int32_t m_eventType = EventNone;
    uint8_t m_notify = 0;         // Notify bits
    int64_t m_oneTime = 0;        // moment of a one-time event
    bool m_repeatYearly = false;  // a one-time event that recurs every year
    uint8_t m_hour = 0;           // daily event: 0..23
    uint8_t m_minute = 0;         // daily event: 0..59
    uint8_t m_weekdays = 0;       // bit i = weekday i, Sunday = 0
    std::string m_email;
    int64_t m_handledUntil = 0;   // never fires for a due time at or before this moment
    int64_t m_displayTime = 0;    // the pending due time shown and sorted by; not stored
    CDueTimes m_dueTimes;         // pending due times; not stored
    std::string m_sound;          // bare WAV file name inside the wav folder

    bool IsActive() const { return !m_dueTimes.empty(); }

    // Records come from a pool of their own, as the note records do: a store
    // with a reminder on each of a hundred thousand notes would otherwise
    // wait on fresh pages one at a time.
    static void* operator new(size_t size);
    static void operator delete(void* record, size_t size) noexcept;
};

// What the note store needs of the reminders while it loads: read the alarm
// file of a storage folder, then find a note's reminder.
class IAlarmStore {
public:
    virtual ~IAlarmStore() = default;
    virtual void LoadAlarms(const std::string& storageFolder) = 0;
    virtual CAlarmRecord* FindAlarm(NoteId noteId) = 0;
};

// Knows no reminders.
class CNoAlarms : public IAlarmStore {
public:
    void LoadAlarms(const std::string&) override {}
    CAlarmRecord* FindAlarm(NoteId) override { return nullptr; }
};
