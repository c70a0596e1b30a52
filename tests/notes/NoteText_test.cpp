/*
 * Checks the string functions used when a note's HTML is saved and its links are followed, each
 * against a table of cases. PrepareNoteHtmlForSave takes the HTML, the bin folder's URL and an
 * optional page colour. It returns the HTML with links into that folder made relative and, given a
 * colour, each copy of the old background colour replaced. NavigationStaysInNote and IsOpenableUrl
 * are both checked on every URL.
 */
#include <gtest/gtest.h>

#include "notes/NoteLinks.h"
#include "notes/NoteSaveText.h"

namespace {

// Percent-encoded, as links into the bin folder are written. The match is made on this exact text,
// so a link that spells the folder with a literal blank is left unchanged.
constexpr const char* kBin = "file:///home/u/My%20Notes/html/bin";

TEST(NoteSaveText, BinLinksBecomeRelativeAndPageColourIsApplied)
{
    struct Case {
        const char* html;
        std::optional<CPageColour> colour;
        const char* expected;
    } cases[] = {
        {"<img src=\"file:///home/u/My%20Notes/html/bin/a%20b.jpg\">", {}, "<img src=\"bin/a%20b.jpg\">"},
        // Written with a literal blank it is not the bin folder's URL.
        {"<img src=\"file:///home/u/My Notes/html/bin/a.jpg\">", {}, "<img src=\"file:///home/u/My Notes/html/bin/a.jpg\">"},
        {"<a href=\"file:///home/u/My%20Notes/html/bin/x\">1</a><a href=\"file:///home/u/My%20Notes/html/bin/y\">2</a>", {},
         "<a href=\"bin/x\">1</a><a href=\"bin/y\">2</a>"},
        // The page colour replaces the old colour everywhere, a table cell of it too.
        {"<style>body{background: #ffffcc;}</style><td bgcolor=\"#ffffcc\">", CPageColour{0x12, 0xab, 0x00},
         "<style>body{background: #12ab00;}</style><td bgcolor=\"#12ab00\">"},
        // No "background: #" in the text: unchanged.
        {"<body>plain</body>", CPageColour{1, 2, 3}, "<body>plain</body>"},
        // Found at index 0 it is not taken.
        {"background: #aaaaaa", CPageColour{1, 2, 3}, "background: #aaaaaa"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrepareNoteHtmlForSave(c.html, kBin, c.colour), c.expected) << c.html;
}

TEST(NoteLinks, WhichLinksStayAndWhichMayBeOpened)
{
    struct Case {
        const char* url;
        // True only for the note page in the html folder; a file under its bin folder, a web
        // address and a mail address are all false.
        bool stays;
        // True for file, web and mail addresses. False for script and data URLs in either case of
        // letters, a leading dash, text with no scheme and a URL that holds a newline.
        bool openable;
    } cases[] = {
        {"file:///home/u/Quillnote/html/1.htm#part", true, true},
        {"file:///home/u/Quillnote/html/bin/report.pdf", false, true},
        {"https://example.com/a#b", false, true},
        {"mailto:someone@example.com", false, true},
        {"javascript:alert(1)", false, false},
        {"JavaScript:alert(1)", false, false},
        {"data:text/html,<script>x</script>", false, false},
        {"--help", false, false},
        {"no-scheme-here", false, false},
        {"http://example.com/\nx", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NavigationStaysInNote(c.url), c.stays) << c.url;
        EXPECT_EQ(IsOpenableUrl(c.url), c.openable) << c.url;
    }
}

} // namespace
