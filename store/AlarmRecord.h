#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/NoteRecord.h"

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
    std::vector<int64_t> m_dueTimes; // pending due times; not stored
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
