#include "reminders/SmtpSendJob.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>
#include <new>

#include "platform/TextCodec.h"
#include "platform/UserMessages.h"

namespace {

void EnsureCurlReady()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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

bool IsHostChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

} // namespace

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
    EnsureCurlReady();
}

SmtpResult CSmtpSendJob::Send()
{
    m_error.clear();
    std::string host;
    int port = 0;
    if (!ParseSmtpServer(m_server, host, port)) {
        m_error = "not a server name";
        return SmtpResult::ConnectFailed;
    }
    EnsureCurlReady();
    CURL* curl = curl_easy_init();
    if (!curl) {
        m_error = "libcurl could not start";
        return SmtpResult::ConnectFailed;
    }
    std::string wire = m_message.Compose(m_date);
    UploadState upload{&wire, 0};
    std::string url = "smtp://" + host + ":" + std::to_string(port);
    std::string from = "<" + m_message.m_from.m_address + ">";
    std::string to = "<" + m_message.m_to.m_address + ">";
    curl_slist* recipients = curl_slist_append(nullptr, to.c_str());
    char errorText[CURL_ERROR_SIZE] = {};
    bool connected = false;

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, m_timeouts.connectSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, m_timeouts.replySeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_timeouts.replySeconds);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &connected);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);

    CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK)
        m_error = errorText[0] ? errorText : curl_easy_strerror(code);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);

    if (code == CURLE_OK)
        return SmtpResult::Sent;
    return connected ? SmtpResult::SendFailed : SmtpResult::ConnectFailed;
}

SmtpResult CSmtpSendJob::Run()
{
    SmtpResult result = SmtpResult::SendFailed;
    try {
        result = Send();
        const std::string& subject = m_message.m_subject;
        const bool test = m_kind == SmtpJobKind::Test;
        switch (result) {
        case SmtpResult::ConnectFailed:
            m_messages->ShowMessage("Alarm error, unable to connect to server [" + m_server + "], note: [" + subject + "]",
                                    test ? "Error" : "Alarm Error", MsgButtons::Ok, MsgIcon::Error);
            break;
        case SmtpResult::SendFailed:
            m_messages->ShowMessage(test ? "Unable to send note [" + subject + "]"
                                         : "Alarm error, unable to send note [" + subject + "]",
                                    test ? "Error" : "Alarm Error", MsgButtons::Ok, MsgIcon::Error);
            break;
        case SmtpResult::Sent:
            if (test)
                m_messages->ShowMessage("Test message sent", "Message", MsgButtons::Ok, MsgIcon::Information);
            break;
        }
    } catch (const std::exception&) {
        // Out of memory while composing: the mail is lost, the thread ends.
        m_error = "out of memory";
    }
    return result;
}
