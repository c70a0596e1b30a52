#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTP server on 127.0.0.1, on a port of its own, that answers each
// request with what `reply` makes of its path and remembers every request
// line ("GET /path HTTP/1.1").
class CLocalHttpServer {
public:
    using ReplyFunction = std::function<std::string(const std::string& path)>;

    explicit CLocalHttpServer(ReplyFunction reply);
    ~CLocalHttpServer();
    CLocalHttpServer(const CLocalHttpServer&) = delete;
    CLocalHttpServer& operator=(const CLocalHttpServer&) = delete;

    std::string Url(const std::string& path) const;
    std::vector<std::string> Requests();
    // How many requests asked for `path` with GET.
    int CountRequests(const std::string& path);

    // Whole replies, header and body.
    static std::string Ok(const std::string& type, const std::string& body);
    static std::string Redirect(const std::string& to);
    static std::string NotFound();

private:
    void Serve();

    ReplyFunction m_reply;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};
