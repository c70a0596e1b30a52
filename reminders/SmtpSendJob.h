#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "reminders/SmtpMessage.h"

class IUserMessages;

// Who asked for the mail: a fired reminder, or the SMTP test of the options.
// It decides the texts and captions of the messages.
enum class SmtpJobKind { Reminder, Test };
// Stopped: given up unsent because its owner asked (StopWhen), and not told.
enum class SmtpResult { Sent, ConnectFailed, SendFailed, Stopped };

// How long a worker waits before it gives up on a server.
struct CSmtpTimeouts {
    long connectSeconds = 30; // TCP connection, greeting and EHLO together
    long replySeconds = 30;   // each later reply, and any stall while sending
    // The whole exchange, from connecting to the last reply; 0 takes the
    // larger of the two above, so a server that stalls at every step cannot
    // make a mail wait for several of them.
    long totalSeconds = 0;
};

// One e-mail and the server to send it through. The worker thread that sends
// it owns it; it reads and writes nothing shared besides `messages`, which
// must be safe to call from any thread and outlive the job.
class CSmtpSendJob {
public:
    static constexpr int kDefaultPort = 25;

    // `server` is "host" or "host:port" (an IPv6 address in brackets); it is
    // fixed here, on the caller's thread, so the worker reads no setting.
    CSmtpSendJob(SmtpJobKind kind, std::string server, CSmtpMessage message, int64_t date, IUserMessages& messages);

    // Sends the message and tells the user of a failure, or of a test's
    // success. Never throws.
    SmtpResult Run();
    // The job gives up, unsent and untold, once `*stop` is true: before it
    // starts, or within a second while it waits for the server. `stop` must
    // outlive the job; set before Run, from the thread that runs it.
    void StopWhen(const std::atomic<bool>* stop) { m_stop = stop; }
    // The SMTP exchange alone: connect (greeting and EHLO), then send.
    SmtpResult Send();

    // libcurl's account of the last failure, for logs and tests.
    const std::string& Error() const { return m_error; }
    // Why the last Send failed, in a line for the user: timed out, connection
    // refused, host not found, a TLS failure, authentication refused, or the
    // server's own reply. Empty after a mail that went.
    const std::string& Cause() const { return m_cause; }
    const CSmtpMessage& Message() const { return m_message; }

    CSmtpTimeouts m_timeouts;

private:
    std::string DescribeFailure(int code, long replyCode, const std::string& reply, long osError,
                                const std::string& host, int port) const;

    SmtpJobKind m_kind;
    std::string m_server;
    CSmtpMessage m_message;
    int64_t m_date;
    IUserMessages* m_messages;
    const std::atomic<bool>* m_stop = nullptr;
    std::string m_error;
    std::string m_cause;
};

// An address as it goes between the angle brackets of MAIL FROM and RCPT TO:
// without angle brackets of its own, so that nothing after it can be read as
// parameters of the command.
std::string SmtpEnvelopeAddress(std::string_view address);

// Splits a server setting into host and port (25 when none is given). False
// when the text does not name a host: empty, or holding anything but
// letters, digits, "-", "." and "_" (an IPv6 address: hex digits, ":" and
// "." in brackets), or a port outside 1..65535.
bool ParseSmtpServer(std::string_view text, std::string& host, int& port);
