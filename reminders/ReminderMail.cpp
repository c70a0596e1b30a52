/*
 * Builds reminder and test mails on the calling thread and hands each finished job to the mail
 * workers. Any failure to build or start a job is reported through the user-message service. A
 * reminder's body is the note's HTML file as read by ReadMailBody.
 */
#include "reminders/ReminderMail.h"

#include <new>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"
#include "reminders/MailWorkers.h"
#include "store/NoteDatabase.h"

namespace {

constexpr const char* kAllocationError = "Unable to send Reminder due to memory allocation error";

} // namespace

std::string ReadMailBody(IFileSystem& fs, const std::string& path)
{
    std::string bytes;
    if (!fs.ReadFile(path, bytes))
        return {};
    std::string text = DecodeUtf16File(bytes);
    std::string body;
    body.reserve(text.size());
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t nl = rest.find('\n');
        // Each line loses white space at both ends before joining, so "a \n  b" becomes "ab".
        body += TrimWhite(rest.substr(0, nl));
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    }
    return body;
}

CReminderMail::CReminderMail(CNoteDatabase& notes, CMailWorkers& workers, IUserMessages& messages)
    : m_notes(notes), m_workers(workers), m_messages(messages)
{
}

std::unique_ptr<CSmtpSendJob> CReminderMail::MakeReminderJob(const CNoteRecord& note, const std::string& address)
{
    CSmtpMessage message;
    message.m_to = CMailAddress::Parse(address);
    // The sender is parsed from the SMTP user setting, so a "Name <address>" value supplies both
    // parts.
    message.m_from = CMailAddress::Parse(m_notes.Settings().SmtpUser());
    message.m_subject = std::string(CNoteDatabase::kAppName) + " - " + note.m_title;
    message.SetHtmlBody(
        ReadMailBody(m_notes.FileSystem(), JoinPath(m_notes.HtmlFolder(), std::to_string(note.m_noteId) + ".htm")));
    // The server is read here, on this thread, so the worker touches no setting.
    auto job = std::make_unique<CSmtpSendJob>(SmtpJobKind::Reminder, m_notes.Settings().SmtpServer(),
                                              std::move(message), m_notes.Clock().Now(), m_messages);
    job->m_timeouts = m_timeouts;
    return job;
}

void CReminderMail::SendReminderMail(const CNoteRecord& note, const std::string& address)
{
    std::unique_ptr<CSmtpSendJob> job;
    try {
        // An allocation failure leaves job null, which StartJob reports with the allocation
        // message.
        job = MakeReminderJob(note, address);
    } catch (const std::bad_alloc&) {
    }
    StartJob(std::move(job), {});
}

bool CReminderMail::SendTestMail(const std::string& server, const std::string& user,
                                 std::function<void(SmtpResult)> done)
{
    std::string_view name = TrimWhite(user);
    // A trimmed name of two characters, such as "ab", is refused before any job is built.
    if (Utf16Length(name) < 3) { // characters as the user typed them, not bytes
        m_messages.ShowMessage("Please provide SMTP user name", "Error", MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    std::unique_ptr<CSmtpSendJob> job;
    try {
        CSmtpMessage message;
        message.m_to = message.m_from = CMailAddress::Parse(name);
        message.m_subject = std::string(CNoteDatabase::kAppName) + " - SMTP Test Email";
        job = std::make_unique<CSmtpSendJob>(SmtpJobKind::Test, server, std::move(message), m_notes.Clock().Now(),
                                             m_messages);
        job->m_timeouts = m_timeouts;
    } catch (const std::bad_alloc&) {
    }
    return StartJob(std::move(job), std::move(done));
}

bool CReminderMail::StartJob(std::unique_ptr<CSmtpSendJob> job, std::function<void(SmtpResult)> done)
{
    // A job that could not be built and a thread that could not start both end in the same
    // allocation message.
    if (!job || !m_workers.Start(std::move(job), std::move(done))) {
        m_messages.ShowMessage(kAllocationError, "Error", MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    return true;
}
