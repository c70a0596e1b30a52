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

TEST(TitleCut, LongTitlesEndInDotsShortOnesStayWhole)
{
    struct Case {
        const char* title;
        int available;
        const char* drawn;
        bool cut;
    } cases[] = {
        {"Shopping", 80, "Shopping", false},          // just fits
        {"Shopping list", 80, "Shopping...", true},   // nine characters are too wide: eight and dots
        {"Abcdefgh", 40, "Abcdefgh", false},          // too wide after fewer than six: whole, clipped
        {"Ünïcödé títlé", 70, "Ünïcödé...", true},    // characters, not bytes
        {"", 10, "", false},
    };
    for (const Case& c : cases) {
        bool cut = true;
        EXPECT_EQ(CutTitleToWidth(c.title, c.available, TenPerChar, cut), c.drawn) << c.title;
        EXPECT_EQ(cut, c.cut) << c.title;
    }
}

} // namespace
