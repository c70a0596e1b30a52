/*
 * A loopback HTTP server for tests. The constructor binds a port chosen by the system and starts a
 * thread that accepts one connection at a time. For each connection the thread reads one buffer,
 * records the request line under the mutex and sends whatever the reply function makes of the
 * path, then closes the connection. The destructor shuts down the listening socket so that accept
 * fails and the thread returns, then joins it.
 */
#include "tests/support/HttpServer.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

CLocalHttpServer::CLocalHttpServer(ReplyFunction reply) : m_reply(std::move(reply))
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the system for a free one, and getsockname reads back which port it
    // chose. A failure here marks the test as failed, but construction still goes on.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 16) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        ADD_FAILURE() << "no server socket";
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

CLocalHttpServer::~CLocalHttpServer()
{
    // m_stop is set before the shutdown so that the loop ends even if accept returns one last
    // client; a failed accept ends it either way.
    m_stop = true;
    ::shutdown(m_socket, SHUT_RDWR);
    ::close(m_socket);
    m_thread.join();
}

std::string CLocalHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> CLocalHttpServer::Requests()
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int CLocalHttpServer::CountRequests(const std::string& path)
{
    int count = 0;
    for (const std::string& request : Requests())
        count += request.rfind("GET " + path + " ", 0) == 0;
    return count;
}

std::string CLocalHttpServer::Ok(const std::string& type, const std::string& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string CLocalHttpServer::Redirect(const std::string& to)
{
    return "HTTP/1.0 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

std::string CLocalHttpServer::NotFound()
{
    return "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

void CLocalHttpServer::Serve()
{
    while (!m_stop) {
        const int client = ::accept(m_socket, nullptr, nullptr);
        if (client < 0)
            return;
        char buf[4096];
        // Only one recv is read, at most 4096 bytes, and the line runs up to the first CR. When
        // nothing arrives, the path is empty but a reply is still sent.
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        std::string line;
        if (n > 0) {
            const std::string request(buf, static_cast<size_t>(n));
            line = request.substr(0, request.find('\r'));
            std::lock_guard lock(m_mutex);
            m_requests.push_back(line);
        }
        const size_t start = line.find(' ');
        const std::string path =
            start == std::string::npos ? std::string() : line.substr(start + 1, line.find(' ', start + 1) - start - 1);
        const std::string reply = m_reply(path);
        (void)!::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(client);
    }
}
