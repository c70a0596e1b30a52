#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reminders/Int64Map.h"
#include "store/AlarmRecord.h"

class CNoteDatabase;
class IClock;
class IFileSystem;

// The reminders of one storage folder, in the order of the alarm file, at
// most one per note, and the file "alarms.db" they are kept in. Used on the
// user-interface thread only; the program keeps one for its lifetime.
class CAlarmList : public IAlarmStore {
public:
    static constexpr const char* kFileName = "alarms.db";

    // `clock` dates the due times; `fs` reads and writes the file. Both must
    // outlive the list.
    explicit CAlarmList(IClock& clock, IFileSystem& fs);
    CAlarmList();
    ~CAlarmList() override;
    CAlarmList(const CAlarmList&) = delete;
    CAlarmList& operator=(const CAlarmList&) = delete;

    // Empties the list, makes the folder "wav", and reads the folder's alarm
    // file. A missing or unreadable file leaves the list empty. Frees every
    // record: only the note store's Load, which drops its notes first, calls it.
    void LoadAlarms(const std::string& storageFolder) override;
    // The note's reminder, or none. Constant time.
    CAlarmRecord* FindAlarm(NoteId noteId) override;
    // Schedules `record` and appends it. None when the record's note id is 0
    // or the list already holds a reminder for that note; `record` is then
    // dropped and the list stays as it was.
    [[nodiscard]] CAlarmRecord* InsertAlarm(std::unique_ptr<CAlarmRecord> record);
    // Recomputes the due times of a record that is in the list (after it was
    // edited in place); false when it is not listed.
    [[nodiscard]] bool InsertAlarm(CAlarmRecord& listed);
    // Recomputes every record's due times as of `moment` instead of the
    // moment the list was read: a check that runs now and then (from cron)
    // then fires what fell due since the check before, `moment`.
    void ScheduleFrom(int64_t moment);
    // Takes the note's reminder out of the list and frees it; the notes of
    // `notes` that linked to it lose m_alarm and m_alarmActive. False when
    // the note had no reminder.
    bool RemoveAlarm(NoteId noteId, CNoteDatabase& notes);
    // Rewrites the alarm file whole; false (and the file untouched) when it
    // cannot be written or no folder was loaded, LastFailure saying why.
    [[nodiscard]] bool SaveAlarms();
    // "<file>: <reason>" of the last SaveAlarms that failed.
    const std::string& LastFailure() const { return m_lastFailure; }
    // While `reason` is not empty SaveAlarms writes nothing and fails with
    // it, and LoadAlarms makes no folder: for a process that reads a store
    // another one is changing, or that only reads.
    void RefuseWrites(std::string reason) { m_writesRefused = std::move(reason); }
    const std::string& WritesRefused() const { return m_writesRefused; }
    void FreeAlarms();

    const std::vector<std::unique_ptr<CAlarmRecord>>& Records() const { return m_alarms; }
    const std::string& Path() const { return m_path; }
    IClock& Clock() const { return *m_clock; }

private:
    std::vector<std::unique_ptr<CAlarmRecord>> m_alarms; // file order
    CInt64Map<CAlarmRecord*, 0> m_index;                // by note id (never 0), into m_alarms
    std::string m_path;
    std::string m_lastFailure;
    std::string m_writesRefused;
    IClock* m_clock;
    IFileSystem* m_fs;
};

// One line of the alarm file, UTF-8, with its CR LF.
std::string FormatAlarmLine(const CAlarmRecord& record);
// A record from one line of the alarm file (line end removed): comma-separated
// fields, missing ones at their defaults, numbers read as atoi reads them.
std::unique_ptr<CAlarmRecord> ParseAlarmLine(std::string_view line);
