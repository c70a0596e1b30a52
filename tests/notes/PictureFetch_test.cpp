// Pictures of pasted HTML fetched from the web: only pictures, only from
// the web, within bounds, under a name of their own in the bin folder.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "notes/PictureFetch.h"

namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(40, 'p');
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(40, 'j');

// An HTTP server on 127.0.0.1 that answers each path with a fixed reply.
class CReplyServer {
public:
    explicit CReplyServer(std::map<std::string, std::string> replies) : m_replies(std::move(replies))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_socket, 16) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no server socket";
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CReplyServer()
    {
        m_stop = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    static std::string Ok(const std::string& type, const std::string& body)
    {
        return "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    }
    static std::string Redirect(const std::string& to)
    {
        return "HTTP/1.0 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\n\r\n";
    }

private:
    void Serve()
    {
        while (!m_stop) {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            char buf[4096];
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            std::string path;
            if (n > 0) {
                const std::string request(buf, static_cast<size_t>(n));
                const size_t start = request.find(' ') + 1;
                path = request.substr(start, request.find(' ', start) - start);
            }
            const auto reply = m_replies.find(path);
            const std::string bytes = reply != m_replies.end()
                                          ? reply->second
                                          : "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            (void)!::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::map<std::string, std::string> m_replies;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(PictureFetch, OnlyPicturesFromTheWebWithinBounds)
{
    CReplyServer server({
        {"/pic.png", CReplyServer::Ok("image/png", kPng)},
        {"/photo", CReplyServer::Ok("application/octet-stream", kJpeg)},
        {"/page.png", CReplyServer::Ok("image/png", "<html><script>alert(1)</script></html>")},
        {"/big.png", CReplyServer::Ok("image/png", kPng + std::string(5000, 'x'))},
        {"/moved", CReplyServer::Redirect("/pic.png")},
        {"/to-file", CReplyServer::Redirect("file:///etc/passwd")},
    });
    CFetchLimits limits;
    limits.maxBytes = 1000;
    limits.timeoutSeconds = 10;
    struct Case {
        std::string url;
        std::string extension; // empty: refused
        std::string error;     // a part of the reason
    };
    const Case cases[] = {
        {server.Url("/pic.png"), ".png", ""},
        {server.Url("/photo"), ".jpg", ""}, // the bytes tell the kind, not the name or the type
        {server.Url("/moved"), ".png", ""},
        {server.Url("/page.png"), "", "not a picture"},
        {server.Url("/big.png"), "", "larger than"},
        {server.Url("/missing.png"), "", "404"},
        {server.Url("/to-file"), "", ""},
        {"file:///etc/passwd", "", "not a web address"},
        {"ftp://127.0.0.1/pic.png", "", "not a web address"},
        {"javascript:alert(1)", "", "not a web address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string error;
        const std::optional<CFetchedPicture> picture = FetchPicture(c.url, error, limits);
        if (c.extension.empty()) {
            EXPECT_FALSE(picture);
            EXPECT_FALSE(error.empty());
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        } else {
            ASSERT_TRUE(picture) << error;
            EXPECT_EQ(picture->extension, c.extension);
            EXPECT_EQ(picture->bytes, c.extension == ".png" ? kPng : kJpeg);
        }
    }
}

TEST(PictureFetch, NamesAreSafeAndTheirOwn)
{
    struct Case {
        std::string url, extension, name;
    };
    const Case cases[] = {
        {"https://example.org/images/sunset.jpeg?size=2#top", ".jpg", "7_sunset.jpg"},
        {"http://example.org/", ".png", "7_picture.png"},
        {"http://example.org", ".png", "7_picture.png"},
        {"http://example.org/a/../../..%2F..%2Fetc%2Fpasswd", ".gif", "7____2F___2Fetc_2Fpasswd.gif"},
        {"http://example.org/my photo%20(1).png", ".png", "7_my_photo_20_1_.png"},
        {"http://example.org/.hidden", ".png", "7__hidden.png"},
        {"http://example.org/x.tar.gz", ".png", "7_x_tar.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(FetchedPictureName(7, c.url, c.extension, [](const std::string&) { return false; }), c.name);
    }
    // Names in use are numbered past.
    const std::set<std::string> used{"7_sunset.jpg", "7_sunset_2.jpg"};
    EXPECT_EQ(FetchedPictureName(7, "http://a/sunset.jpg", ".jpg", [&used](const std::string& name) {
                  return used.count(name) > 0;
              }),
              "7_sunset_3.jpg");
}

TEST(PictureFetch, KindsAreToldByTheirFirstBytes)
{
    EXPECT_EQ(PictureExtension(kPng), ".png");
    EXPECT_EQ(PictureExtension(kJpeg), ".jpg");
    EXPECT_EQ(PictureExtension("GIF89a......"), ".gif");
    EXPECT_EQ(PictureExtension(std::string("RIFF\0\0\0\0WEBPVP8 ", 16)), ".webp");
    EXPECT_EQ(PictureExtension("<svg xmlns='http://www.w3.org/2000/svg'/>"), "");
    EXPECT_EQ(PictureExtension(""), "");
    EXPECT_EQ(PictureExtension("\x89PN"), "");
}

} // namespace
