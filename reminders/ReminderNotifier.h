#pragma once
#include <string>

#include "store/NoteRecord.h"

// The popup and the sound of a fired reminder. The window implements them;
// the CLI stays silent and tests record the calls. Called on the
// user-interface thread.
class IReminderNotifier {
public:
    virtual ~IReminderNotifier() = default;
    // A popup that slides up above the taskbar, shows `text` for `displayMs`
    // milliseconds and falls again; a click on it restores the main window.
    virtual void ShowPopup(const std::string& text, int displayMs, NoteId noteId) = 0;
    // Plays the WAV file at `path` asynchronously; a missing file plays the
    // default sound.
    virtual void PlaySound(const std::string& path) = 0;
};

class CSilentReminderNotifier : public IReminderNotifier {
public:
    void ShowPopup(const std::string&, int, NoteId) override {}
    void PlaySound(const std::string&) override {}
};

// Mails a note when its reminder fires. Returns at once; the sending runs on
// a worker thread.
class IReminderMailer {
public:
    virtual ~IReminderMailer() = default;
    virtual void SendReminderMail(const CNoteRecord& note, const std::string& address) = 0;
};

class CNoReminderMail : public IReminderMailer {
public:
    void SendReminderMail(const CNoteRecord&, const std::string&) override {}
};
