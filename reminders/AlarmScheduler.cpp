/*
 * Picks the reminders of an alarm list that are due, marks them handled and tells the user through
 * a notifier, a mailer and the note database. It also answers calendar queries about which days
 * carry reminders. A check runs DueFirings, then Record to move handled-until times and
 * reschedule, then Tell for popups, sounds and mail. CheckAlarms saves the alarm file after
 * telling; CheckAlarmsRecorded saves first and rolls the records back when the save fails. Note
 * ids queue in the pending list until MarkPendingInSearch turns them into search marks.
 */
#include "reminders/AlarmScheduler.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/UserMessages.h"
#include "reminders/AlarmList.h"
#include "reminders/AlarmSchedule.h"
#include "reminders/ReminderNotifier.h"
#include "store/NoteDatabase.h"

namespace {

// These shared fallbacks stand in for services left null in CReminderServices, and every scheduler
// lacking a service points at the same object.
CSilentReminderNotifier g_silentNotifier;
CNoReminderMail g_noMail;
CSilentMessages g_silentMessages;

// The display time of a reminder that is not disabled, as a local date.
bool ShownOn(const CAlarmRecord& r, LocalDateTime& date)
{
    // A reminder with EventNone counts as disabled, and a display time that cannot become a local
    // date also keeps it off the calendar.
    return r.m_eventType != CAlarmRecord::EventNone && ToLocalDateTime(r.m_displayTime, date);
}

} // namespace

CAlarmScheduler::CAlarmScheduler(CAlarmList& alarms, CNoteDatabase& notes, const CReminderServices& s)
    : m_alarms(alarms), m_notes(notes), m_clock(s.clock ? s.clock : &alarms.Clock()),
      m_notifier(s.notifier ? s.notifier : &g_silentNotifier), m_mailer(s.mailer ? s.mailer : &g_noMail),
      m_messages(s.messages ? s.messages : &g_silentMessages)
{
}

std::vector<CAlarmScheduler::Firing> CAlarmScheduler::DueFirings(int64_t now) const
{
    std::vector<Firing> firings;
    for (const auto& record : m_alarms.Records()) {
        const int64_t handled = record->m_handledUntil;
        // Due times are scanned in stored order, and only the first one after handled-until and
        // not after now fires. Example: handled 100, due times {90, 150, 200}, now 180 gives one
        // firing at 150, and 200 waits for a later check.
        for (int64_t due : record->m_dueTimes) {
            if (handled < due && due <= now) {
                firings.emplace_back(record.get(), due);
                break;
            }
        }
    }
    return firings;
}

int64_t CAlarmScheduler::NextDueTime() const
{
    int64_t next = INT64_MAX;
    for (const auto& record : m_alarms.Records()) {
        const int64_t handled = record->m_handledUntil;
        for (int64_t due : record->m_dueTimes)
            if (handled < due)
                next = std::min(next, due);
    }
    return next;
}

void CAlarmScheduler::Record(const std::vector<Firing>& firings, int64_t now)
{
    CLocalTimeBatch batch; // many firings at once share their conversions
    for (auto [record, due] : firings) {
        // Handled-until moves to the fired due time, so the next DueFirings skips this due time
        // and every one at or before it.
        record->m_handledUntil = due;
        ScheduleAlarm(*record, now);
    }
}

std::vector<NoteId> CAlarmScheduler::Tell(const std::vector<Firing>& firings, const std::function<void(NoteId)>& told)
{
    std::vector<NoteId> fired;
    if (firings.empty())
        return fired;
    // Many firings at once (a store that was closed for a long time) look
    // their notes up in an index, not by walking every note for each.
    std::unordered_map<NoteId, const CNoteRecord*> byId;
    // Eight firings or fewer use FindNoteById directly; above that, one pass over all notes builds
    // the index.
    if (firings.size() > 8) {
        byId.reserve(m_notes.Notes().size());
        for (const CNoteRecord& n : m_notes.Notes())
            byId.emplace(n.m_noteId, &n); // the first of an id, as FindNoteById
    }
    auto find = [&](NoteId id) -> const CNoteRecord* {
        if (byId.empty())
            return m_notes.FindNoteById(id);
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    };
    for (auto [record, due] : firings) {
        CAlarmRecord& r = *record;
        // Every firing's note id is returned and passed to told, even when its note no longer
        // exists.
        fired.push_back(r.m_noteId);
        // A reminder whose note is gone only moves on to its next due time.
        const CNoteRecord* note = find(r.m_noteId);
        if (note) {
            // The first firing after the pending list was emptied clears the old search marks, so
            // MarkPendingInSearch later shows only the new batch.
            if (m_pending.empty())
                m_notes.ClearSearchHits();
            m_pending.push_back(r.m_noteId);
            m_notes.SetAlarmActive(*note, r.IsActive());

            if (r.m_notify & CAlarmRecord::NotifyPopup)
                m_notifier->ShowPopup(std::string(CNoteDatabase::kAppName) + " Reminder\r\n\r\n" + note->m_title,
                                      kPopupMilliseconds, r.m_noteId);
            if (r.m_notify & CAlarmRecord::NotifySound)
                m_notifier->PlaySound(
                    JoinPath(JoinPath(m_notes.StorageFolder(), "wav"), LastPathComponent(r.m_sound)));
            if (r.m_notify & CAlarmRecord::NotifyEmail)
                m_mailer->SendReminderMail(*note, r.m_email);
        }
        if (told)
            told(r.m_noteId);
    }
    return fired;
}

std::vector<NoteId> CAlarmScheduler::CheckAlarms()
{
    // This is reset first, so a check that fires nothing reports the file as written.
    m_alarmFileWritten = true;
    const int64_t now = m_clock->Now();
    const std::vector<Firing> firings = DueFirings(now);
    if (firings.empty())
        return {};
    Record(firings, now);
    // Telling comes before the save, so the user hears of firings even when the file cannot be
    // written.
    std::vector<NoteId> fired = Tell(firings, {});
    // One rewrite for the whole check. A failure keeps the handled times in
    // memory, so nothing fires twice while the program runs.
    m_alarmFileWritten = m_alarms.SaveAlarms();
    return fired;
}

std::vector<NoteId> CAlarmScheduler::CheckAlarmsRecorded(const std::function<void(NoteId)>& told)
{
    m_alarmFileWritten = true;
    const int64_t now = m_clock->Now();
    const std::vector<Firing> firings = DueFirings(now);
    if (firings.empty())
        return {};
    struct Before {
        int64_t handled;
        CDueTimes due;
        int64_t display;
    };
    std::vector<Before> before;
    before.reserve(firings.size());
    // These are the three fields Record may change, snapshotted per firing in the same order, so a
    // failed save can restore each record exactly.
    for (auto [record, due] : firings)
        before.push_back({record->m_handledUntil, record->m_dueTimes, record->m_displayTime});
    Record(firings, now);
    if (!m_alarms.SaveAlarms()) {
        m_alarmFileWritten = false;
        for (size_t i = 0; i < firings.size(); ++i) {
            CAlarmRecord& r = *firings[i].first;
            r.m_handledUntil = before[i].handled;
            r.m_dueTimes = before[i].due;
            r.m_displayTime = before[i].display;
        }
        return {};
    }
    // Telling runs only after a successful save, so a process exiting here never tells of a firing
    // the file does not hold.
    return Tell(firings, told);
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
    std::vector<const CNoteRecord*> marked;
    for (const auto& record : m_alarms.Records()) {
        LocalDateTime date;
        if (!ShownOn(*record, date) || date.day != day || date.month != month || date.year != year)
            continue;
        const CNoteRecord* note = m_notes.FindNoteById(record->m_noteId);
        // Deleted notes are skipped, so a day whose only reminders belong to deleted notes ends in
        // the message below.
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
    m_notes.ClearSearchHits();
    std::vector<NoteId> ids;
    for (const CNoteRecord* note : marked) {
        m_notes.MarkSearchHit(*note);
        ids.push_back(note->m_noteId);
    }
    return ids;
}

bool CAlarmScheduler::MarkPendingInSearch()
{
    if (m_pending.empty())
        return false;
    // Ids whose notes are gone are skipped, and the list is emptied either way, so each firing is
    // marked once.
    for (NoteId id : m_pending)
        if (const CNoteRecord* note = m_notes.FindNoteById(id))
            m_notes.MarkSearchHit(*note);
    m_pending.clear();
    return true;
}
