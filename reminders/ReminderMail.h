#pragma once
#include <functional>
#include <memory>
#include <string>

#include "reminders/ReminderNotifier.h"
#include "reminders/SmtpSendJob.h"

class CMailWorkers;
class CNoteDatabase;
class IFileSystem;
class IUserMessages;

// Reminder and test e-mail through the SMTP server of the settings. Builds
// each message on the caller's thread (the user-interface thread) and hands
// it to a worker; `notes`, `workers` and `messages` must outlive it, and
// `messages` must be safe to call from a worker thread.
class CReminderMail : public IReminderMailer {
public:
    CReminderMail(CNoteDatabase& notes, CMailWorkers& workers, IUserMessages& messages);

    // Mails the note's HTML to `address` ("Name <address>" or a bare
    // address), from the SMTP_user setting, through SMTP_server.
    void SendReminderMail(const CNoteRecord& note, const std::string& address) override;
    // The options' test: a mail without body to and from `user` through
    // `server`. False when it could not be started (a user name shorter than
    // three characters is refused with a message); `done` gets the result.
    bool SendTestMail(const std::string& server, const std::string& user,
                      std::function<void(SmtpResult)> done = {});

    // The job SendReminderMail hands to its worker.
    std::unique_ptr<CSmtpSendJob> MakeReminderJob(const CNoteRecord& note, const std::string& address);

    CSmtpTimeouts m_timeouts;

private:
    bool StartJob(std::unique_ptr<CSmtpSendJob> job, std::function<void(SmtpResult)> done);

    CNoteDatabase& m_notes;
    CMailWorkers& m_workers;
    IUserMessages& m_messages;
};

// A note file as the mail body: UTF-16 after its byte-order mark, every line
// trimmed of white space at both ends and joined without a separator. Empty
// when the file cannot be read.
std::string ReadMailBody(IFileSystem& fs, const std::string& path);
