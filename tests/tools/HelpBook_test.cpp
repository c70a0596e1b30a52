// The help book: every context number the program asks for leads to a page
// that exists, and every page the book lists is there.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/TestUtil.h"
#include "tools/HelpMap.h"

namespace {

namespace fs = std::filesystem;

const std::string kBook = std::string(QN_SOURCE_DIR) + "/resources/help";

// Each number written right after `call` in `text` ("DialogHelp(" 188 ")").
// For ShowTopic, only a number given directly (not a name) counts.
void NumbersAfter(const std::string& text, const std::string& call, int base, std::set<int>& out)
{
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
        size_t p = at + call.size();
        while (p < text.size() && text[p] == ' ')
            ++p;
        if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p])))
            continue;
        size_t end = 0;
        const long number = std::stol(text.substr(p, 20), &end, 0);
        if (text.find_first_not_of(' ', p + end) < text.size() && text[text.find_first_not_of(' ', p + end)] == ')')
            out.insert(base + static_cast<int>(number));
    }
}

// The context numbers the sources ask for: DialogHelp(n), CommandHelp(n),
// and numbers handed to ShowTopic directly.
std::set<int> ContextsUsedInCode()
{
    std::set<int> used;
    for (const char* folder : {"app", "dialogs", "notes", "tools", "reminders", "backup", "platform", "store"}) {
        const fs::path root = fs::path(QN_SOURCE_DIR) / folder;
        if (!fs::exists(root))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            const std::string text = ReadBytes(entry.path().string());
            NumbersAfter(text, "DialogHelp(", 0x20000, used);
            NumbersAfter(text, "CommandHelp(", 0x10000, used);
            NumbersAfter(text, "ShowTopic(", 0, used);
        }
    }
    return used;
}

// The pages a contents or index file names (`name="Local" value="page"`).
std::set<std::string> LocalPages(const std::string& text)
{
    std::set<std::string> pages;
    const std::string key = "name=\"Local\" value=\"";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const size_t start = at + key.size();
        pages.insert(text.substr(start, text.find('"', start) - start));
    }
    return pages;
}

TEST(HelpBook, EveryContextTheProgramUsesHasATopicThatExists)
{
    const std::map<int, std::string> map = ParseHelpMap(ReadBytes(kBook + "/quillnote.hhp"));
    const std::set<int> used = ContextsUsedInCode();
    // The ones the program itself names must be among what the scan found.
    for (int context : {kHelpMainWindow, kHelpTitleBar, kHelpTipOfTheDay, kHelpTopics, kHelpF1, kHelpKeyboard,
                        kHelpFaq, kHelpNoteEditor})
        EXPECT_TRUE(used.count(context)) << std::hex << context;
    for (int context : used) {
        const auto it = map.find(context);
        ASSERT_NE(it, map.end()) << "no topic for context 0x" << std::hex << context;
        EXPECT_TRUE(fs::is_regular_file(kBook + "/" + it->second)) << it->second;
    }
    EXPECT_EQ(map.at(kHelpKeyboard), "keyboard.html");
    EXPECT_EQ(map.at(kHelpNoteEditor), "keyboard.html");
    EXPECT_EQ(map.at(kHelpFaq), "faq.html");
}

TEST(HelpBook, EveryPageTheBookListsExistsAndEveryPageIsListed)
{
    std::set<std::string> listed;
    for (const char* file : {"quillnote.hhc", "quillnote.hhk"}) {
        const std::string text = ReadBytes(kBook + "/" + file);
        ASSERT_FALSE(text.empty()) << file;
        const std::set<std::string> pages = LocalPages(text);
        EXPECT_GE(pages.size(), 15u) << file;
        listed.insert(pages.begin(), pages.end());
    }
    for (const auto& [context, page] : ParseHelpMap(ReadBytes(kBook + "/quillnote.hhp")))
        listed.insert(page);
    for (const std::string& page : listed)
        EXPECT_TRUE(fs::is_regular_file(kBook + "/" + page)) << page;
    for (const auto& entry : fs::directory_iterator(kBook)) {
        if (entry.path().extension() == ".html") {
            EXPECT_TRUE(listed.count(entry.path().filename().string())) << entry.path() << " is in no list";
        }
    }
    // Topics for the dialogs of the whole program, by their resource numbers.
    const std::map<int, std::string> map = ParseHelpMap(ReadBytes(kBook + "/quillnote.hhp"));
    for (int dialog : {128, 140, 158, 161, 165, 166, 168, 169, 170, 183, 187, 188, 189, 190, 203})
        EXPECT_TRUE(map.count(DialogHelp(dialog))) << dialog;
}

TEST(HelpBook, TheProjectMapReadsDefinesAndAliases)
{
    const std::map<int, std::string> map = ParseHelpMap("[OPTIONS]\nTitle=x\n[MAP]\n#define A 0x10\n#define B 17\n"
                                                        "#define C 18\n; a comment\n[ALIAS]\nA=a.htm\nB = b.htm\n");
    EXPECT_EQ(map, (std::map<int, std::string>{{16, "a.htm"}, {17, "b.htm"}}));
}

} // namespace
