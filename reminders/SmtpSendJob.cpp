#include "reminders/SmtpSendJob.h"

#include <algorithm>

#include <curl/curl.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/Connection.h"
#include "platform/CurlLibrary.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"

namespace {

struct UploadState {
    const std::string* data;
    size_t pos;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<UploadState*>(user);
    size_t room = size * count;
    size_t left = up->data->size() - up->pos;
    size_t n = left < room ? left : room;
    up->data->copy(buffer, n, up->pos);
    up->pos += n;
    return n;
}

// Called once the server has greeted and answered EHLO or HELO, before the
// first command of the mail itself.
int OnConnected(void* user, char*, char*, int, int)
{
    *static_cast<bool*>(user) = true;
    return CURL_PREREQFUNC_OK;
}

// libcurl asks about once a second, and while it waits for the server: a
// non-zero answer ends the exchange.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// Keeps the last refusal the server sent, a reply line of code 4xx or 5xx
// (libcurl hands the replies to the debug function as "header" data; after
// a refusal it may still say QUIT and hear the server's goodbye).
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    std::string_view text(data, size);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (size_t nl = text.rfind('\n'); nl != std::string_view::npos)
        text.remove_prefix(nl + 1);
    if (!text.empty() && (text.front() == '4' || text.front() == '5'))
        static_cast<std::string*>(user)->assign(text);
    return 0;
}

// A line from the server or libcurl as it may be shown: control characters
// (a hostile server's terminal escapes) become blanks, and a long line is cut.
std::string Printable(std::string_view text)
{
    constexpr size_t kLongest = 200;
    std::string out;
    for (char c : text.substr(0, kLongest)) {
        const auto u = static_cast<unsigned char>(c);
        out += u < 0x20 || u == 0x7f ? ' ' : c;
    }
    if (text.size() > kLongest)
        out += "...";
    return out;
}

bool IsHostChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

} // namespace

std::string SmtpEnvelopeAddress(std::string_view address)
{
    std::string out;
    out.reserve(address.size());
    for (char c : address)
        if (c != '<' && c != '>')
            out += c;
    return out;
}

bool ParseSmtpServer(std::string_view text, std::string& host, int& port)
{
    text = TrimWhite(text);
    port = CSmtpSendJob::kDefaultPort;
    std::string_view portText;
    bool hasPort = false;
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string_view::npos || close == 1)
            return false;
        std::string_view inner = text.substr(1, close - 1);
        for (char c : inner)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return false;
        host = "[" + std::string(inner) + "]";
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return false;
            portText = rest.substr(1);
            hasPort = true;
        }
    } else {
        size_t colon = text.find(':');
        std::string_view name = text.substr(0, colon);
        if (name.empty())
            return false;
        for (char c : name)
            if (!IsHostChar(c))
                return false;
        host = std::string(name);
        if (colon != std::string_view::npos) {
            portText = text.substr(colon + 1);
            hasPort = true;
        }
    }
    if (hasPort) {
        if (portText.empty() || portText.size() > 5)
            return false;
        int value = 0;
        for (char c : portText) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535)
            return false;
        port = value;
    }
    return true;
}

CSmtpSendJob::CSmtpSendJob(SmtpJobKind kind, std::string server, CSmtpMessage message, int64_t date,
                           IUserMessages& messages)
    : m_kind(kind), m_server(std::string(TrimWhite(server))), m_message(std::move(message)), m_date(date),
      m_messages(&messages)
{
    // libcurl is opened and set up here, on the thread that makes the job,
    // not on the worker that sends it: its global set-up must not run beside
    // other threads (it also sets up the TLS library).
    std::string notYet;
    Curl(notYet);
}

std::string CSmtpSendJob::DescribeFailure(int code, long replyCode, const std::string& reply, long osError,
                                          const std::string& host, int port) const
{
    const std::string where = host + " port " + std::to_string(port);
    const std::string detail = Printable(m_error);
    // The server refused: its own words name the cause best.
    if (!reply.empty()) {
        const std::string said = "the server answered \"" + Printable(reply) + "\"";
        // 530: authentication required; 534, 535: refused credentials.
        if (code == CURLE_LOGIN_DENIED || reply.starts_with("530") || reply.starts_with("534") ||
            reply.starts_with("535"))
            return "authentication refused: " + said;
        return said;
    }
    if (replyCode >= 400)
        return "the server answered " + std::to_string(replyCode) + " (" + detail + ")";
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return "host not found: " + Printable(host);
    case CURLE_COULDNT_CONNECT:
        if (osError == ECONNREFUSED)
            return "connection refused by " + where;
        return "could not connect to " + where + (osError ? ": " + std::string(std::strerror(static_cast<int>(osError))) : "");
    case CURLE_OPERATION_TIMEDOUT:
        return "timed out waiting for " + where + " (" + detail + ")";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        return "TLS failure with " + where + ": " + detail;
    case CURLE_LOGIN_DENIED:
        return "authentication refused: " + detail;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return "the connection to " + where + " broke off: " + detail;
    default:
        return detail;
    }
}

SmtpResult CSmtpSendJob::Send()
{
    m_error.clear();
    m_cause.clear();
    std::string host;
    int port = 0;
    if (!ParseSmtpServer(m_server, host, port)) {
        m_error = "not a server name";
        m_cause = m_server.empty() ? "no SMTP server is set" : "not a server name: \"" + Printable(m_server) + "\"";
        return SmtpResult::ConnectFailed;
    }
    const CCurl* lib = Curl(m_error);
    if (!lib) {
        m_cause = m_error;
        return SmtpResult::ConnectFailed;
    }
    CURL* curl = lib->easyInit();
    if (!curl) {
        m_error = m_cause = "libcurl could not start";
        return SmtpResult::ConnectFailed;
    }
    std::string wire = m_message.Compose(m_date);
    UploadState upload{&wire, 0};
    std::string url = "smtp://" + host + ":" + std::to_string(port);
    std::string from = "<" + SmtpEnvelopeAddress(m_message.m_from.m_address) + ">";
    std::string to = "<" + SmtpEnvelopeAddress(m_message.m_to.m_address) + ">";
    curl_slist* recipients = lib->slistAppend(nullptr, to.c_str());
    char errorText[CURL_ERROR_SIZE] = {};
    bool connected = false;
    std::string lastReply;

    lib->easySetopt(curl, CURLOPT_URL, url.c_str());
    lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    lib->easySetopt(curl, CURLOPT_NOPROXY, "*");
    lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, m_timeouts.connectSeconds);
    lib->easySetopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, m_timeouts.replySeconds);
    const long total = m_timeouts.totalSeconds > 0 ? m_timeouts.totalSeconds
                                                   : std::max(m_timeouts.connectSeconds, m_timeouts.replySeconds);
    lib->easySetopt(curl, CURLOPT_TIMEOUT, total);
    lib->easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib->easySetopt(curl, CURLOPT_LOW_SPEED_TIME, m_timeouts.replySeconds);
    lib->easySetopt(curl, CURLOPT_PREREQFUNCTION, OnConnected);
    lib->easySetopt(curl, CURLOPT_PREREQDATA, &connected);
    lib->easySetopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    lib->easySetopt(curl, CURLOPT_MAIL_RCPT, recipients);
    lib->easySetopt(curl, CURLOPT_READFUNCTION, ReadUpload);
    lib->easySetopt(curl, CURLOPT_READDATA, &upload);
    lib->easySetopt(curl, CURLOPT_UPLOAD, 1L);
    // The server's replies, for the reason of a failure.
    lib->easySetopt(curl, CURLOPT_DEBUGFUNCTION, OnDebug);
    lib->easySetopt(curl, CURLOPT_DEBUGDATA, &lastReply);
    lib->easySetopt(curl, CURLOPT_VERBOSE, 1L);
    if (m_stop) {
        lib->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        lib->easySetopt(curl, CURLOPT_XFERINFODATA, m_stop);
        lib->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    }

    CURLcode code = lib->easyPerform(curl);
    if (code != CURLE_OK) {
        m_error = errorText[0] ? errorText : lib->easyStrerror(code);
        long replyCode = 0, osError = 0;
        if (lib->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &replyCode) != CURLE_OK)
            replyCode = 0;
        if (lib->easyGetinfo(curl, CURLINFO_OS_ERRNO, &osError) != CURLE_OK)
            osError = 0;
        m_cause = DescribeFailure(code, replyCode, lastReply, osError, host, port);
        // libcurl keeps a connection that timed out waiting for a reply and,
        // closing it, says QUIT and waits the reply timeout once more: a
        // server silent after DATA held the mail twice the timeout. After a
        // failure no goodbye is waited for.
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (lib->easyGetinfo(curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD)
            ShutDownConnection(static_cast<intptr_t>(socket));
    }
    lib->slistFreeAll(recipients);
    lib->easyCleanup(curl);

    if (code == CURLE_OK)
        return SmtpResult::Sent;
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return SmtpResult::Stopped;
    return connected ? SmtpResult::SendFailed : SmtpResult::ConnectFailed;
}

SmtpResult CSmtpSendJob::Run()
{
    SmtpResult result = SmtpResult::SendFailed;
    if (m_stop && m_stop->load())
        return SmtpResult::Stopped;
    try {
        result = Send();
        const std::string& subject = m_message.m_subject;
        const bool test = m_kind == SmtpJobKind::Test;
        // The cause goes on a line of its own below the message.
        const std::string cause = m_cause.empty() ? std::string() : "\nCause: " + m_cause;
        switch (result) {
        case SmtpResult::ConnectFailed:
            m_messages->ShowMessage("Alarm error, unable to connect to server [" + m_server + "], note: [" + subject +
                                        "]" + cause,
                                    test ? "Error" : "Alarm Error", MsgButtons::Ok, MsgIcon::Error);
            break;
        case SmtpResult::SendFailed:
            m_messages->ShowMessage((test ? "Unable to send note [" + subject + "]"
                                          : "Alarm error, unable to send note [" + subject + "]") +
                                        cause,
                                    test ? "Error" : "Alarm Error", MsgButtons::Ok, MsgIcon::Error);
            break;
        case SmtpResult::Sent:
            if (test)
                m_messages->ShowMessage("Test message sent", "Message", MsgButtons::Ok, MsgIcon::Information);
            break;
        case SmtpResult::Stopped:
            break; // its owner asked, and hears no more of it
        }
    } catch (const std::exception&) {
        // Out of memory while composing: the mail is lost, the thread ends.
        m_error = "out of memory";
    }
    return result;
}
