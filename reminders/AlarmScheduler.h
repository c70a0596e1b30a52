#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "store/NoteRecord.h"

class CAlarmList;
class CNoteDatabase;
class IClock;
class IReminderMailer;
class IReminderNotifier;
class IUserMessages;

// How the scheduler reaches the user. A null pointer takes the alarm list's
// clock, or a silent stand-in.
struct CReminderServices {
    IClock* clock = nullptr;
    IReminderNotifier* notifier = nullptr;
    IReminderMailer* mailer = nullptr;
    IUserMessages* messages = nullptr;
};

// Fires the reminders of an alarm list when they come due, keeps the list of
// fired reminders the user has not seen yet, and answers the calendar. Used
// on the user-interface thread only; `alarms` and `notes` must outlive it.
class CAlarmScheduler {
public:
    static constexpr int kPopupMilliseconds = 8000;

    CAlarmScheduler(CAlarmList& alarms, CNoteDatabase& notes, const CReminderServices& services = {});

    // The once-a-second check: fires, in list order, every reminder with a
    // due time that has passed and is later than its handled-until time (at
    // most one due time per reminder), and rewrites the alarm file once when
    // any fired. Returns the note ids that fired, in firing order.
    std::vector<NoteId> CheckAlarms();
    // The check of a process that ends after it (the command line): what
    // CheckAlarms fires is first written to the alarm file and only then
    // told (popup, sound, mail, `told` for each note id in firing order). When
    // the file cannot be written nothing is told and nothing changes in
    // memory, so that a later check fires it, once; AlarmFileWritten() is
    // then false. Returns the note ids told.
    std::vector<NoteId> CheckAlarmsRecorded(const std::function<void(NoteId)>& told = {});
    // False when the last CheckAlarms could not rewrite the alarm file after
    // a firing (the list's LastFailure says why). The handled times stay in
    // memory, so nothing fires twice, and reach the file with its next rewrite.
    bool AlarmFileWritten() const { return m_alarmFileWritten; }
    // The earliest due time a check would fire (the first of each reminder
    // later than its handled-until time); INT64_MAX when none is set. A
    // check before it fires nothing, as long as no reminder changes.
    int64_t NextDueTime() const;

    // Bit (day - 1) is set for each day of the month whose date carries the
    // display time of a reminder that is not disabled.
    uint32_t GetAlarmDayState(int month, int year) const;
    // Marks for the Search tab every live note whose reminder shows on that
    // day (the other marks are cleared) and returns them in list order. When
    // there is none, says so in a message and leaves the marks alone.
    std::vector<NoteId> ShowAlarmsOnDay(int day, int month, int year);

    // Fired reminders the user has not seen: one entry per firing.
    const std::vector<NoteId>& PendingReminders() const { return m_pending; }
    bool HasPendingReminders() const { return !m_pending.empty(); }
    // What the main window does when the user comes to look: marks the notes
    // of the pending reminders for the Search tab and empties the list.
    // False (and nothing marked) when the list was empty.
    bool MarkPendingInSearch();

private:
    using Firing = std::pair<CAlarmRecord*, int64_t>; // a record and the due time it fires for
    std::vector<Firing> DueFirings(int64_t now) const;
    // Marks the firings handled and schedules what follows them.
    void Record(const std::vector<Firing>& firings, int64_t now);
    // Tells the user of each firing; `told` hears each note id.
    std::vector<NoteId> Tell(const std::vector<Firing>& firings, const std::function<void(NoteId)>& told);

    CAlarmList& m_alarms;
    CNoteDatabase& m_notes;
    IClock* m_clock;
    IReminderNotifier* m_notifier;
    IReminderMailer* m_mailer;
    IUserMessages* m_messages;
    std::vector<NoteId> m_pending;
    bool m_alarmFileWritten = true;
};
