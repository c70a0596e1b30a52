#pragma once
#include <cstdint>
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
    // most one due time per reminder), and rewrites the alarm file after
    // each. Returns the note ids that fired, in firing order.
    std::vector<NoteId> CheckAlarms();
    // False when the last CheckAlarms could not rewrite the alarm file after
    // a firing (the list's LastFailure says why). The handled times stay in
    // memory, so nothing fires twice, and reach the file with its next rewrite.
    bool AlarmFileWritten() const { return m_alarmFileWritten; }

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
    void Fire(CAlarmRecord& record, int64_t due, int64_t now);

    CAlarmList& m_alarms;
    CNoteDatabase& m_notes;
    IClock* m_clock;
    IReminderNotifier* m_notifier;
    IReminderMailer* m_mailer;
    IUserMessages* m_messages;
    std::vector<NoteId> m_pending;
    bool m_alarmFileWritten = true;
};
