/*
 * Checks the two print helpers: PrintHeading turns a note title into an HTML heading with its
 * special characters escaped, and PageWithHeading splices such a heading into a page's markup.
 */
#include <gtest/gtest.h>

#include "tools/PrintPage.h"

namespace {

// The cases fix where the heading goes. It goes right after the first <body> tag in any letter
// case, but not after a look-alike such as <bodyx>. With no body tag it goes after the first tag,
// and with no tag at all it goes at the very start.
TEST(PrintPage, TheTitleHeadingGoesRightAfterTheBodyTag)
{
    const std::string h = "<H>";
    struct Case {
        const char* page;
        const char* printed;
    } cases[] = {
        {"<html><head></head><body>text</body></html>", "<html><head></head><body><H>text</body></html>"},
        {"<HTML><BODY bgcolor=\"#ffffcc\">t</BODY></HTML>", "<HTML><BODY bgcolor=\"#ffffcc\"><H>t</BODY></HTML>"},
        {"<body>first</body>", "<body><H>first</body>"},
        {"<html><bodyx><body>t", "<html><bodyx><body><H>t"},
        {"<p>no body</p>", "<p><H>no body</p>"},
        {"just text", "<H>just text"},
        {"", "<H>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageWithHeading(c.page, h), c.printed) << c.page;
}

TEST(PrintPage, TheHeadingShowsTheTitleAsWritten)
{
    EXPECT_EQ(PrintHeading("Trip"), "<p><b><font size=\"5\">Trip</font></b></p><hr>");
    EXPECT_EQ(PrintHeading("a < b & \"c\" <i>"),
              "<p><b><font size=\"5\">a &lt; b &amp; &quot;c&quot; &lt;i&gt;</font></b></p><hr>");
    EXPECT_EQ(PrintHeading("Caf\xC3\xA9"), "<p><b><font size=\"5\">Caf\xC3\xA9</font></b></p><hr>");
}

} // namespace
