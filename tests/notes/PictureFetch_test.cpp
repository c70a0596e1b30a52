// Pictures of pasted HTML fetched from the web: only pictures, only from
// the web, within bounds, under a name of their own in the bin folder.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "notes/PictureFetch.h"
#include "tests/support/HttpServer.h"

namespace {

// Bytes that PictureExtension takes for a PNG (see the last test), padded past the bare start.
// Fetched bytes are compared with them whole.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(40, 'p');
// The same for a JPEG. The server sends it as a generic octet stream, under a path with no
// extension.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(40, 'j');

// A server on 127.0.0.1 that answers each path with a fixed reply.
class CReplyServer : public CLocalHttpServer {
public:
    // The table is moved into the handler, which the base server calls with each request's path. A
    // path not in the table gets NotFound, which FetchPicture reports with 404 in its reason.
    explicit CReplyServer(std::map<std::string, std::string> replies)
        : CLocalHttpServer([replies = std::move(replies)](const std::string& path) {
              const auto reply = replies.find(path);
              return reply != replies.end() ? reply->second : NotFound();
          })
    {
    }
};

TEST(PictureFetch, OnlyPicturesFromTheWebWithinBounds)
{
    CReplyServer server({
        {"/pic.png", CLocalHttpServer::Ok("image/png", kPng)},
        {"/photo", CLocalHttpServer::Ok("application/octet-stream", kJpeg)},
        {"/page.png", CLocalHttpServer::Ok("image/png", "<html><script>alert(1)</script></html>")},
        {"/big.png", CLocalHttpServer::Ok("image/png", kPng + std::string(5000, 'x'))},
        {"/moved", CLocalHttpServer::Redirect("/pic.png")},
        {"/to-file", CLocalHttpServer::Redirect("file:///etc/passwd")},
    });
    // kPng is 8 + 40 = 48 bytes and fits under 1000. /big.png sends 48 + 5000 = 5048 bytes and
    // must be refused as larger than the bound.
    CFetchLimits limits;
    limits.maxBytes = 1000;
    limits.timeoutSeconds = 10;
    struct Case {
        std::string url;
        std::string extension; // empty: refused
        // An empty part matches any reason, since find of an empty string gives 0. For the
        // redirect to a file URL, only the presence of some reason is checked.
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
            // The bytes come back unchanged. For /moved they are those of /pic.png, the redirect's
            // target.
            EXPECT_EQ(picture->bytes, c.extension == ".png" ? kPng : kJpeg);
        }
    }
}

TEST(PictureFetch, NamesAreSafeAndTheirOwn)
{
    struct Case {
        std::string url, extension, name;
    };
    // The name is the 7, then '_', then the last path segment without query, fragment or final
    // extension, with the detected extension added. A leading dot does not start an extension.
    // Blanks, dots, percent signs and brackets become '_', and escapes are not decoded. An empty
    // segment becomes picture. For example, x.tar.gz gives x_tar, then .png.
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
        // This test reports no name as taken, so each name is the plain one.
        EXPECT_EQ(FetchedPictureName(7, c.url, c.extension, [](const std::string&) { return false; }), c.name);
    }
    // Names in use are numbered past.
    const std::set<std::string> used{"7_sunset.jpg", "7_sunset_2.jpg"};
    // sunset.jpg and sunset_2.jpg are taken, so counting goes on from 2 to the first free name,
    // _3.
    EXPECT_EQ(FetchedPictureName(7, "http://a/sunset.jpg", ".jpg", [&used](const std::string& name) {
                  return used.count(name) > 0;
              }),
              "7_sunset_3.jpg");
}

// The kind is read from the leading bytes only. SVG text, an empty string and a cut-off PNG start
// all give an empty extension.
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
