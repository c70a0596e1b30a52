/*
 * Tests for the text helpers, with UTF-16 inputs built byte by byte with Units16 and Utf16Bytes so
 * that no expectation rests on the encoder under test. The helpers convert between UTF-8 and
 * UTF-16LE with unpaired surrogates kept, decode files with or without an FF FE mark, and parse
 * leading integers that saturate at their limits. Invalid UTF-8 is read as Windows-1252. A
 * streaming line decoder must cut lines the same way however its input is split.
 */
#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "tests/support/TestUtil.h"

TEST(TextCodec, RoundTripsAccentsCjkAndAstralCharacters)
{
    const std::string samples[] = {"", "plain", "Crème brûlée", "日本語のノート", "😀 emoji 𝄞", "mixed é 中 😀 end"};
    for (const std::string& s : samples)
        EXPECT_EQ(Utf16LeToUtf8(Utf8ToUtf16Le(s)), s) << s;
    // The emoji lies outside the basic plane and takes a surrogate pair, so it counts as 2 units;
    // é and 中 take one unit each, which also gives 2.
    EXPECT_EQ(Utf16Length("😀"), 2u);
    EXPECT_EQ(Utf16Length("é中"), 2u);
}

// An unpaired surrogate read from a file must come back out unchanged.
TEST(TextCodec, UnpairedSurrogatesSurviveARoundTrip)
{
    // A lone high half between letters, a lone low half, and a high half followed by a valid pair:
    // in each case, going to UTF-8 and back must give the same units.
    const std::string lone[] = {Units16({'a', 0xD800, 'b'}), Units16({0xDC00}), Units16({0xDBFF, 0xDBFF, 0xDC00})};
    for (const std::string& units : lone)
        EXPECT_EQ(Utf8ToUtf16Le(Utf16LeToUtf8(units)), units);
}

TEST(TextCodec, DecodesFilesWithAndWithoutTheMark)
{
    EXPECT_EQ(DecodeUtf16File(Utf16Bytes("abc")), "abc");
    EXPECT_EQ(DecodeUtf16File(Units16({'a', 'b', 'c'})), "abc"); // no mark, sniffed
    EXPECT_EQ(DecodeUtf16File(""), "");
    EXPECT_EQ(DecodeUtf16File("\xFF"), "");
}

TEST(TextCodec, ParsesNumbersLikeAtoi)
{
    // The table pins atoi-like rules: leading blanks skipped, trailing junk ignored, no digits
    // gives 0. Overflow saturates, so 9223372036854775808 (INT64_MAX + 1) gives INT64_MAX and
    // -9223372036854775809 gives INT64_MIN. The 25-digit value with leading zeros is still 42, so
    // zeros alone must not count as overflow.
    struct Case {
        const char* text;
        int64_t value;
    } cases[] = {{"42", 42},   {"  7 ", 7},  {"-3x", -3}, {"x3", 0},   {"", 0},
                 {"+5", 5},    {"99999999999999999999", INT64_MAX}, {"-99999999999999999999", INT64_MIN},
                 {"999999999999999999", 999999999999999999}, {"-999999999999999999", -999999999999999999},
                 {"9223372036854775807", INT64_MAX}, {"9223372036854775808", INT64_MAX},
                 {"-9223372036854775808", INT64_MIN}, {"-9223372036854775809", INT64_MIN},
                 {"0000000000000000000000042", 42}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseLeadingInt64(c.text), c.value) << c.text;
    EXPECT_EQ(ParseLeadingInt32("99999999999"), INT32_MAX);
}

TEST(TextCodec, InvalidUtf8IsReadAsWindows1252)
{
    // The lone byte E9 is not valid UTF-8, so it is read as the Windows-1252 é, and 80 as €.
    EXPECT_EQ(Utf16LeToUtf8(Utf8ToUtf16Le("caf\xE9")), "café");
    EXPECT_EQ(Windows1252ToUtf8("\x80"), "€");
    EXPECT_TRUE(EqualsNoCaseUtf8("ÉTÉ Ünï", "été üNÏ"));
    EXPECT_FALSE(EqualsNoCaseUtf8("Work", "Works"));
}

TEST(TextCodec, LinesDecodeAlikeWhereverThePiecesSplit)
{
    std::vector<std::string> texts = {
        Units16({'a', 'b', '\r', '\n', 0xE9, 0x4E2D, '\n', '\n', 'z'}),
        Units16({0xD83D, 0xDE00, '\n', 0xD800, '\n', 0xDC00, 'x', 0xDBFF}),   // pairs and lone halves
        Units16({'o', 'd', 'd', '\n'}) + "\x41",                               // an odd final byte
        Units16({0xD83D, '\n', 0xDE00}),
        "",
    };
    // Long ASCII runs, read many units at a time, broken at every place by
    // LF and by units that only look like ASCII or LF in one of their bytes.
    for (uint16_t odd : {uint16_t{'\n'}, uint16_t{0x80}, uint16_t{0xFF}, uint16_t{0x100}, uint16_t{0x0A0A}, uint16_t{0x4E2D}}) {
        std::vector<uint16_t> units;
        for (size_t at = 0; at < 18; ++at) {
            units.insert(units.end(), at, 'a');
            units.push_back(odd);
            units.insert(units.end(), 20, 'b');
            units.push_back('\n');
        }
        texts.push_back(Units16(units));
    }
    for (const std::string& text : texts) {
        // The reference: the whole text decoded, then cut at LF.
        std::vector<std::string> want;
        // Only LF cuts the reference lines, so a CR stays at the end of "ab\r". A final LF adds no
        // empty line, and empty text gives no lines at all.
        std::string whole = Utf16LeToUtf8(text);
        for (size_t pos = 0; pos < whole.size();) {
            size_t nl = whole.find('\n', pos);
            want.push_back(whole.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
            pos = nl == std::string::npos ? whole.size() : nl + 1;
        }
        // Odd piece sizes split code units between their bytes, so the decoder must carry half a
        // unit from one Feed to the next; Finish hands over the last line when it has no LF.
        for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{17}, text.size() + 1}) {
            SCOPED_TRACE(piece);
            std::vector<std::string> got;
            CUtf16LineDecoder decoder([&got](std::string_view line) { got.emplace_back(line); });
            for (size_t at = 0; at < text.size(); at += piece)
                decoder.Feed(std::string_view(text).substr(at, piece));
            decoder.Finish();
            EXPECT_EQ(got, want);
        }
    }
    // Expected offsets: 2 after an FF FE mark and 0 for unmarked units, while for the plain byte
    // inputs "ab" and "a" the expected value is their whole length.
    EXPECT_EQ(Utf16TextStart("\xFF\xFE" "a\0"), 2u);
    EXPECT_EQ(Utf16TextStart(Units16({'a', 'b'})), 0u);
    EXPECT_EQ(Utf16TextStart("ab"), 2u);
    EXPECT_EQ(Utf16TextStart("a"), 1u);
}
