#include "reminders/AlarmScheduler.h"

#include <cstdio>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/UserMessages.h"
#include "reminders/AlarmList.h"
#include "reminders/AlarmSchedule.h"
#include "reminders/ReminderNotifier.h"
#include "store/NoteDatabase.h"

namespace {

CSilentReminderNotifier g_silentNotifier;
CNoReminderMail g_noMail;
CSilentMessages g_silentMessages;

// The display time of a reminder that is not disabled, as a local date.
bool ShownOn(const CAlarmRecord& r, LocalDateTime& date)
{
    return r.m_eventType != CAlarmRecord::EventNone && ToLocalDateTime(r.m_displayTime, date);
}

} // namespace

CAlarmScheduler::CAlarmScheduler(CAlarmList& alarms, CNoteDatabase& notes, const CReminderServices& s)
    : m_alarms(alarms), m_notes(notes), m_clock(s.clock ? s.clock : &alarms.Clock()),
      m_notifier(s.notifier ? s.notifier : &g_silentNotifier), m_mailer(s.mailer ? s.mailer : &g_noMail),
      m_messages(s.messages ? s.messages : &g_silentMessages)
{
}

std::vector<NoteId> CAlarmScheduler::CheckAlarms()
{
    std::vector<NoteId> fired;
    m_alarmFileWritten = true;
    const int64_t now = m_clock->Now();
    // Firing never adds or removes records, so the walk may hold on to them.
    for (const auto& record : m_alarms.Records()) {
        const int64_t handled = record->m_handledUntil;
        for (int64_t due : record->m_dueTimes) {
            if (handled < due && due <= now) {
                Fire(*record, due, now);
                fired.push_back(record->m_noteId);
                break;
            }
        }
    }
    return fired;
}

void CAlarmScheduler::Fire(CAlarmRecord& r, int64_t due, int64_t now)
{
    r.m_handledUntil = due;
    CNoteRecord* note = m_notes.FindNoteById(r.m_noteId);
    ScheduleAlarm(r, now);

    // A reminder whose note is gone only moves on to its next due time.
    if (note) {
        if (m_pending.empty())
            for (const auto& n : m_notes.m_notes)
                n->m_searchHit = 0;
        m_pending.push_back(r.m_noteId);
        note->m_alarmActive = r.IsActive();

        if (r.m_notify & CAlarmRecord::NotifyPopup)
            m_notifier->ShowPopup(std::string(CNoteDatabase::kAppName) + " Reminder\r\n\r\n" + note->m_title,
                                  kPopupMilliseconds, r.m_noteId);
        if (r.m_notify & CAlarmRecord::NotifySound)
            m_notifier->PlaySound(JoinPath(JoinPath(m_notes.StorageFolder(), "wav"), LastPathComponent(r.m_sound)));
        if (r.m_notify & CAlarmRecord::NotifyEmail)
            m_mailer->SendReminderMail(*note, r.m_email);
    }
    if (!m_alarms.SaveAlarms())
        m_alarmFileWritten = false;
}

uint32_t CAlarmScheduler::GetAlarmDayState(int month, int year) const
{
    uint32_t mask = 0;
    for (const auto& record : m_alarms.Records()) {
        LocalDateTime date;
        if (ShownOn(*record, date) && date.month == month && date.year == year)
            mask |= 1u << (date.day - 1);
    }
    return mask;
}

std::vector<NoteId> CAlarmScheduler::ShowAlarmsOnDay(int day, int month, int year)
{
    std::vector<CNoteRecord*> marked;
    for (const auto& record : m_alarms.Records()) {
        LocalDateTime date;
        if (!ShownOn(*record, date) || date.day != day || date.month != month || date.year != year)
            continue;
        CNoteRecord* note = m_notes.FindNoteById(record->m_noteId);
        if (note && !note->m_deleted)
            marked.push_back(note);
    }
    if (marked.empty()) {
        char text[64];
        std::snprintf(text, sizeof text, "Unable to find alarm for %02d/%04d", month, year);
        m_messages->ShowMessage(text, "Message", MsgButtons::Ok, MsgIcon::Information);
        return {};
    }
    // Every reminder of the day stays marked, not just the last one found.
    for (const auto& n : m_notes.m_notes)
        n->m_searchHit = 0;
    std::vector<NoteId> ids;
    for (CNoteRecord* note : marked) {
        note->m_searchHit = 1;
        ids.push_back(note->m_noteId);
    }
    return ids;
}

bool CAlarmScheduler::MarkPendingInSearch()
{
    if (m_pending.empty())
        return false;
    for (NoteId id : m_pending)
        if (CNoteRecord* note = m_notes.FindNoteById(id))
            note->m_searchHit = 1;
    m_pending.clear();
    return true;
}
