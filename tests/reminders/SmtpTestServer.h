#pragma once
// Real SMTP peers on the loopback interface: Python's aiosmtpd (Debian's
// /usr/bin/python3) that keeps what it receives, a socket that accepts and
// never speaks, and a port where nothing listens.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestUtil.h"

extern char** environ;

inline constexpr const char* kSystemPython = "/usr/bin/python3";

inline std::string ReminderScript(const char* name)
{
    return std::string(QN_SOURCE_DIR) + "/tests/reminders/" + name;
}

// aiosmtpd in a child process. Mode "capture" accepts every message,
// "reject-rcpt" answers 550 to every recipient, "auth-required" answers 530
// to MAIL, "slow" answers late, "silent-at-data" never answers DATA and
// "silent-after-data" never answers the message's final dot.
class CSmtpTestServer {
public:
    explicit CSmtpTestServer(const char* mode)
    {
        std::string script = ReminderScript("smtp_server.py");
        std::string folder = m_dir.Path();
        char* argv[] = {const_cast<char*>(kSystemPython), script.data(), folder.data(), const_cast<char*>(mode),
                        nullptr};
        if (::posix_spawn(&m_pid, kSystemPython, nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("cannot start the SMTP test server");
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(m_dir / "port")) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid || std::chrono::steady_clock::now() > until) {
                m_pid = 0;
                throw std::runtime_error("the SMTP test server did not start");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_port = std::stoi(ReadBytes(m_dir / "port"));
    }
    ~CSmtpTestServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    CSmtpTestServer(const CSmtpTestServer&) = delete;
    CSmtpTestServer& operator=(const CSmtpTestServer&) = delete;

    int Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
    // The saved messages, oldest first (paths of the .eml files).
    std::vector<std::string> Mails() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(m_dir.Path()))
            if (e.path().extension() == ".eml")
                out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    CTempDir m_dir;
    pid_t m_pid = 0;
    int m_port = 0;
};

// What Python's email package reads in a saved message (see parse_mail.py).
inline nlohmann::json ParseMail(const std::string& emlPath)
{
    CommandResult r = RunCommand(std::string(kSystemPython) + " " + ShellQuote(ReminderScript("parse_mail.py")) + " " +
                                 ShellQuote(emlPath));
    if (r.status != 0)
        throw std::runtime_error("parse_mail.py failed: " + r.err);
    return nlohmann::json::parse(r.out);
}

// The envelope the server saw beside a message.
inline nlohmann::json Envelope(const std::string& emlPath)
{
    std::string json = emlPath.substr(0, emlPath.size() - 4) + ".json";
    return nlohmann::json::parse(ReadBytes(json));
}

// A loopback socket that completes connections and never says a word.
class CSilentServer {
public:
    CSilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("cannot open a listening socket");
        m_port = ntohs(a.sin_port);
    }
    ~CSilentServer()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        ::close(m_fd);
    }
    CSilentServer(const CSilentServer&) = delete;
    CSilentServer& operator=(const CSilentServer&) = delete;
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // Whether the first client to connect has hung up within `limit`
    // (false too when none connected).
    bool ClientLeftWithin(std::chrono::milliseconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        auto left = [&until] {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            return static_cast<int>(std::max<long long>(0, ms.count()));
        };
        if (m_peer < 0) {
            pollfd waiting{m_fd, POLLIN, 0};
            if (::poll(&waiting, 1, left()) != 1)
                return false;
            m_peer = ::accept(m_fd, nullptr, nullptr);
            if (m_peer < 0)
                return false;
        }
        for (;;) {
            pollfd peer{m_peer, POLLIN, 0};
            if (::poll(&peer, 1, left()) != 1)
                return false;
            char byte;
            const ssize_t n = ::recv(m_peer, &byte, 1, 0);
            if (n <= 0)
                return true; // the end of its stream, or a reset
        }
    }

private:
    int m_fd = -1;
    int m_peer = -1;
    int m_port = 0;
};

// A loopback port that nothing listens on (it was free a moment ago).
inline std::string DeadAddress()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

// A note file as the program writes it: FF FE, then UTF-16LE.
inline std::string Utf16File(std::u16string_view text)
{
    std::string out = "\xFF\xFE";
    for (char16_t u : text) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}
