#include <gtest/gtest.h>

#include "tools/TitleCut.h"

namespace {

// Ten pixels a character, whatever its byte length.
int TenPerChar(std::string_view s)
{
    int n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n * 10;
}

// Titles used to be cut mid-letter: a title too wide after fewer than six
// characters was drawn whole and clipped, and the dots of a longer one could
// run past the room they were given.
TEST(TitleCut, LongTitlesEndInDotsWithinTheRoomShortOnesStayWhole)
{
    struct Case {
        const char* title;
        int available;
        const char* drawn;
        bool cut;
    } cases[] = {
        {"Shopping", 80, "Shopping", false},           // just fits
        {"Shopping list", 80, "Shopp...", true},       // five characters and the dots fill the 80
        {"Shopping list", 120, "Shopping...", true},   // no blank before the dots
        {"Abcdefgh", 40, "A...", true},                // short titles are cut too, never clipped
        {"Ünïcödé títlé", 70, "Ünïc...", true},        // characters, not bytes
        {"Ab", 10, "", true},                          // not even the dots fit
        {"", 10, "", false},
    };
    for (const Case& c : cases) {
        bool cut = true;
        EXPECT_EQ(CutTitleToWidth(c.title, c.available, TenPerChar, cut), c.drawn) << c.title;
        EXPECT_EQ(cut, c.cut) << c.title;
        EXPECT_LE(TenPerChar(CutTitleToWidth(c.title, c.available, TenPerChar, cut)), c.available) << c.title;
    }
}

} // namespace
