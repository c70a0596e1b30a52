#pragma once
// A note store with an alarm list in a temporary folder, a fixed clock,
// recording stand-ins for the popup, the sound, the mail and the message
// boxes, and a way to run a test in another time zone.
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/UserMessages.h"
#include "reminders/AlarmList.h"
#include "reminders/AlarmScheduler.h"
#include "reminders/ReminderNotifier.h"
#include "store/NoteDatabase.h"
#include "tests/support/TestUtil.h"

// Sets TZ for the life of the object, then puts back the one before.
class CTimeZoneScope {
public:
    explicit CTimeZoneScope(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~CTimeZoneScope()
    {
        if (m_had)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    CTimeZoneScope(const CTimeZoneScope&) = delete;
    CTimeZoneScope& operator=(const CTimeZoneScope&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// A local wall-clock time in the current zone, straight from the C library.
inline int64_t LocalTime(int year, int month, int day, int hour, int minute, int second = 0)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// "YYYY-MM-DD HH:MM" of a moment in the current zone, for readable failures.
inline std::string LocalText(int64_t moment)
{
    std::time_t t = static_cast<std::time_t>(moment);
    std::tm tm{};
    char buf[40] = "?";
    if (::localtime_r(&t, &tm))
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %a", &tm);
    return buf;
}

inline std::vector<std::string> LocalTexts(const std::vector<int64_t>& moments)
{
    std::vector<std::string> out;
    for (int64_t m : moments)
        out.push_back(LocalText(m));
    return out;
}

class CRecordingNotifier : public IReminderNotifier {
public:
    struct Popup {
        std::string text;
        int displayMs;
        NoteId noteId;
    };
    void ShowPopup(const std::string& text, int displayMs, NoteId noteId) override
    {
        popups.push_back({text, displayMs, noteId});
    }
    void PlaySound(const std::string& path) override { sounds.push_back(path); }
    std::vector<Popup> popups;
    std::vector<std::string> sounds;
};

class CRecordingMailer : public IReminderMailer {
public:
    struct Mail {
        NoteId noteId;
        std::string address;
    };
    void SendReminderMail(const CNoteRecord& note, const std::string& address) override
    {
        mails.push_back({note.m_noteId, address});
    }
    std::vector<Mail> mails;
};

// Message boxes from any thread.
class CRecordingMessages : public IUserMessages {
public:
    struct Shown {
        std::string text, caption;
        MsgIcon icon;
    };
    MsgResult ShowMessage(const std::string& text, const std::string& caption, MsgButtons, MsgIcon icon) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown.push_back({text, caption, icon});
        return MsgResult::Ok;
    }
    std::vector<Shown> All() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Shown> m_shown;
};

// The real file system, refusing whole-file writes while `refuseWrites` is
// set, with "injected failure" as the reason.
class CRefusingFileSystem : public CPosixFileSystem {
public:
    bool WriteFileAtomic(const std::string& path, std::string_view bytes) override
    {
        ++writes;
        if (refuseWrites) {
            SetLastError("injected failure");
            return false;
        }
        return CPosixFileSystem::WriteFileAtomic(path, bytes);
    }
    bool refuseWrites = false;
    int writes = 0;
};

// One line of the note database for a live note (deleted = 1 for a deleted
// one) whose reminder flag is `hasAlarm`.
inline std::string NoteLine(NoteId id, std::string_view title, int hasAlarm = 1, int deleted = 0)
{
    return std::string(title) + "," + std::to_string(id) + ".htm,100 ," + std::to_string(deleted) + "  ," +
           std::to_string(id) + "," + std::to_string(id) + ",0  ,0  ,1  ,00-00-00-00-00,3 ," +
           std::to_string(hasAlarm) + " \r\n";
}

// A store folder with notes and an alarm file, loaded as the program loads it.
struct CReminderStore {
    CTempDir dir;
    CFixedClock clock{0};
    CRefusingFileSystem fs;
    CAlarmList alarms{clock, fs};
    CRecordingNotifier notifier;
    CRecordingMailer mailer;
    CRecordingMessages messages;
    std::unique_ptr<CNoteDatabase> db;
    std::unique_ptr<CAlarmScheduler> scheduler;

    // Writes the files (ASCII; both UTF-16LE with FF FE) and loads at `now`.
    void Load(int64_t now, std::string_view noteLines, std::string_view alarmLines)
    {
        clock.Set(now);
        WriteBytes(dir / "Quillnote.db", Utf16Bytes(noteLines));
        WriteBytes(AlarmPath(), Utf16Bytes(alarmLines));
        Reload();
    }
    // Loads the folder as it is now.
    void Reload()
    {
        scheduler.reset();
        CStoreServices s;
        s.clock = &clock;
        s.fileSystem = &fs;
        s.messages = &messages;
        s.alarms = &alarms;
        db = std::make_unique<CNoteDatabase>(s);
        db->SetFixedStorageFolder(dir.Path());
        EXPECT_TRUE(db->Load()) << db->LastFailure(); // goes on, so that the test's own checks report too
        fs.writes = 0; // count only what happens after the start
        CReminderServices r;
        r.clock = &clock;
        r.notifier = &notifier;
        r.mailer = &mailer;
        r.messages = &messages;
        scheduler = std::make_unique<CAlarmScheduler>(alarms, *db, r);
    }
    // One check at `now`.
    std::vector<NoteId> CheckAt(int64_t now)
    {
        clock.Set(now);
        return scheduler->CheckAlarms();
    }
    std::string AlarmPath() const { return dir / "alarms.db"; }
    const CNoteRecord& Note(NoteId id) { return *db->FindNoteById(id); }
};

// An alarm file line with every field given.
inline std::string AlarmLine(NoteId id, int type, int notify, int64_t oneTime, int yearly, int hour, int minute,
                             int weekdays, int64_t handled, std::string_view email = "",
                             std::string_view sound = "alarm.wav")
{
    auto pad = [](int v) {
        std::string s = std::to_string(v);
        return s.size() < 2 ? s + " " : s;
    };
    return std::to_string(id) + "," + pad(type) + "," + pad(notify) + "," + std::to_string(oneTime) + "," +
           pad(yearly) + "," + pad(hour) + "," + pad(minute) + "," + pad(weekdays) + "," + std::to_string(handled) +
           "," + std::string(email) + "," + std::string(sound) + "\r\n";
}
