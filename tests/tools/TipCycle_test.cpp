/*
 * Checks how the tip-of-the-day pages are chosen and found. NextTip walks the numbered tip pages
 * in turn, skipping numbers whose page is missing and handing back the next number to try.
 * ProgramResourceFolder locates a resource folder from the program's own path. The shipped pages
 * are also checked for content.
 */
#include <gtest/gtest.h>

#include <set>

#include "tests/support/TestUtil.h"
#include "tools/TipCycle.h"

namespace {

// The numbers shown, one after another, from `lastTipId` with the tips in `present`.
std::vector<int> Shown(const std::set<int>& present, int& lastTipId, int count)
{
    // Reports a path as present only if it equals TipPath("/t", n) for some n in `present`, so
    // NextTip sees an imagined folder and no files are touched.
    auto exists = [&present](const std::string& path) {
        for (int n : present)
            if (path == TipPath("/t", n))
                return true;
        return false;
    };
    std::vector<int> shown;
    for (int i = 0; i < count; ++i) {
        const std::optional<CTipChoice> tip = NextTip("/t", lastTipId, exists);
        // With no page at all, NextTip gives nothing: -1 is recorded and lastTipId is left as it
        // was, which the empty-set case checks.
        if (!tip) {
            shown.push_back(-1);
            continue;
        }
        lastTipId = tip->nextTipId;
        // The shown number is read from the digits after "tip_". std::stoi stops at ".htm", so
        // "tip_07.htm" gives 7.
        shown.push_back(std::stoi(tip->path.substr(tip->path.find("tip_") + 4)));
    }
    return shown;
}

TEST(TipCycle, TipsComeInTurnSkippingMissingOnes)
{
    std::set<int> all;
    for (int n = 1; n <= 50; ++n)
        all.insert(n);
    std::set<int> all77 = all;
    all77.insert(77);
    struct Case {
        std::set<int> present;
        int lastTipId;
        std::vector<int> shown;
        int lastAfter;
    } cases[] = {
        {{3}, 1, {3, 3, 3}, 4},                 // only tip 3: always tip 3, and 4 is tried next
        {{3}, 4, {3}, 4},
        {all, 50, {50, 1, 2}, 3},               // 50 then 1
        {all, 77, {28, 29}, 30},                // 77 has no page: it goes on with 28
        {all77, 77, {77, 28}, 29},              // a page 77 is shown once, then 28
        {{1, 2, 40}, 3, {40, 1, 2, 40}, 41},
        {all, 0, {1, 2}, 3},                    // 0 tries tip_00 first
        {{}, 5, {-1, -1}, 5},                   // no pages: nothing changes
    };
    // Traced from 3 with pages {1, 2, 40}: 3 to 39 are missing, so 40 is shown and 41 stored. Then
    // 41 to 50 are missing, so it wraps to 1, then 2, then 40 again, ending at 41.
    for (const Case& c : cases) {
        int last = c.lastTipId;
        EXPECT_EQ(Shown(c.present, last, static_cast<int>(c.shown.size())), c.shown) << c.lastTipId;
        EXPECT_EQ(last, c.lastAfter) << c.lastTipId;
    }
}

TEST(TipCycle, PagesAreFoundBesideTheProgramOrWhereItIsInstalled)
{
    CTempDir dir;
    auto isFolder = [](const std::string& p) { return RunCommand("test -d " + ShellQuote(p)).status == 0; };
    RunCommand("mkdir -p " + ShellQuote(dir / "build/share/quillnote/Tips") + " " +
               ShellQuote(dir / "usr/share/quillnote/help") + " " + ShellQuote(dir / "usr/bin"));
    // A share/quillnote folder beside the program is taken first; otherwise the one in the
    // parent's share is used. When neither exists, as for Tips under usr/bin, the path beside the
    // program is still returned.
    EXPECT_EQ(ProgramResourceFolder(dir / "build/quillnote", "Tips", isFolder), dir / "build/share/quillnote/Tips");
    EXPECT_EQ(ProgramResourceFolder(dir / "usr/bin/quillnote", "help", isFolder), dir / "usr/share/quillnote/help");
    EXPECT_EQ(ProgramResourceFolder(dir / "usr/bin/quillnote", "Tips", isFolder),
              dir / "usr/bin/share/quillnote/Tips");
    EXPECT_EQ(TipPath("/p/Tips", 7), "/p/Tips/tip_07.htm");
}

// The pages shipped with the program: twenty or more, each a real page.
TEST(TipCycle, TheShippedTipsAreNumberedInTurnAndReadable)
{
    int count = 0;
    for (int n = 1; n <= 50; ++n) {
        const std::string page = ReadBytes(TipPath(std::string(QN_SOURCE_DIR) + "/resources/tips", n));
        // The count ends at the first number whose page reads empty, so the pages must be numbered
        // from 1 with no gap.
        if (page.empty())
            break;
        ++count;
        EXPECT_NE(page.find("charset=\"utf-8\""), std::string::npos) << n;
        EXPECT_NE(page.find("color-scheme"), std::string::npos) << n << ": readable in dark schemes too";
        EXPECT_NE(page.find("<h1>"), std::string::npos) << n;
    }
    EXPECT_GE(count, 20);
}

} // namespace
