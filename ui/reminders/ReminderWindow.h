#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <wx/bmpbndl.h>
#include <wx/weakref.h>

#include "ui/reminders/TBalloon.h"

#include "reminders/AlarmScheduler.h"
#include "reminders/ReminderNotifier.h"

class CAppContext;
class CMailWorkers;
class CReminderMail;
class CTBalloon;
class ISoundPlayer;
class IUserMessages;

// The reminders of the main window: the once-a-second check on the note
// list's tick, the popup, the sound and the e-mail of a reminder that fires,
// the blinking tray icon while fired reminders wait to be seen, and what the
// window does when the user comes to look at them. One per main window, kept
// by its context. UI thread only.
class CReminderWindow : public IReminderNotifier {
public:
    // The tray's tip while fired reminders wait.
    static constexpr const char* kPendingTip = "Quillnote Pending Reminders";
    static constexpr const char* kDefaultSound = "alarm.wav";

    explicit CReminderWindow(CAppContext& ctx);
    ~CReminderWindow() override;
    CReminderWindow(const CReminderWindow&) = delete;
    CReminderWindow& operator=(const CReminderWindow&) = delete;

    // The note list's tick, `counter` counted after its increment: every
    // other tick the tray icon blinks while reminders wait; at most once a
    // second the reminders are checked, when one may have come due (the
    // next due time has passed, the clock went back, a reminder changed, or
    // a minute went by). Returns the milliseconds until it next needs the
    // tick: a quarter second while blinking or playing a sound, else until
    // the next due time.
    int OnTick(int counter);
    // The check itself: fires what has come due and brings the window up to
    // date. Returns the notes whose reminders fired.
    std::vector<NoteId> CheckAlarms();
    // When the user comes to look (a tray double-click, a popup's click):
    // lists the notes of the waiting reminders under "Search", empties the
    // list and stops the blinking. False when none waited.
    bool ShowPendingReminders();
    // A reminder was set, changed or removed: the calendar shows it, and the
    // next tick checks the reminders.
    void RemindersChanged();
    // How many times the reminders were checked.
    int Checks() const { return m_checks; }

    // IReminderNotifier.
    void ShowPopup(const std::string& text, int displayMs, NoteId noteId) override;
    void PlaySound(const std::string& path) override;

    // Plays a sound file of the store's "wav" folder by its bare name (the
    // default sound when it is missing); a file that cannot be played is
    // reported in a message. False then.
    bool PlayStoreSound(const std::string& name);
    void StopSound();
    // The file a sound name plays: the store's "wav" folder's, or the
    // default sound shipped with the program for a missing "alarm.wav".
    std::string SoundFile(const std::string& name) const;
    // Whether a sound name may be saved: its file is in the store's "wav"
    // folder, or it is the default sound and that is installed.
    bool SoundAvailable(const std::string& name) const;
    // The default sound shipped with the program (sounds/alarm.wav in the
    // data folders); empty when it is not there.
    static std::string DefaultSoundFile();

    // The options' test of the SMTP server: a mail without body to and from
    // `user`, told of when it has gone or failed. It may outlive the dialog
    // that started it, and stops, untold, when this goes. False when it
    // could not be started (the user has been told why).
    bool SendTestMail(const std::string& server, const std::string& user);

    CAlarmScheduler& Scheduler() { return *m_scheduler; }
    CReminderMail& Mail() { return *m_mail; }
    CMailWorkers& MailWorkers() { return *m_workers; }
    ISoundPlayer& Sound() { return *m_sound; }
    // The popups still open, oldest first.
    std::vector<CTBalloon*> Popups() const;
    // What the tray shows: 0 the normal icon, 1 and 2 the two blinking ones.
    int TrayIconShown() const { return m_trayIcon; }
    const std::string& TrayTip() const { return m_trayTip; }

private:
    void SetTray(int icon, const std::string& tip);
    void Tell(const std::string& text, const std::string& caption);

    CAppContext& m_ctx;
    std::unique_ptr<IUserMessages> m_workerMessages;
    std::unique_ptr<CMailWorkers> m_workers;
    std::unique_ptr<CReminderMail> m_mail;
    std::unique_ptr<CMailWorkers> m_testWorkers;
    std::unique_ptr<CReminderMail> m_testMail;
    std::unique_ptr<CAlarmScheduler> m_scheduler;
    std::unique_ptr<ISoundPlayer> m_sound;
    std::vector<wxWeakRef<CTBalloon>> m_popups;
    std::array<wxBitmapBundle, 3> m_trayIcons; // made when first shown
    int m_trayIcon = 0;
    int m_checks = 0;
    std::chrono::steady_clock::time_point m_nextLook{}; // no check before it (once a second)
    std::chrono::steady_clock::time_point m_dueFound{}; // when m_nextDue was found
    int64_t m_nextDue = INT64_MIN; // the earliest due time; INT64_MIN: not known, check
    int64_t m_lastNow = 0;         // the wall clock at the last look
    std::string m_trayTip = "Quillnote";
};
