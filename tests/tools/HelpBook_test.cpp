// The help book: every context number the program asks for leads to a page
// that exists, and every page the book lists is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/TestUtil.h"
#include "tools/HelpMap.h"

namespace {

namespace fs = std::filesystem;

const std::string kBook = std::string(QN_SOURCE_DIR) + "/resources/help";

// The context numbers the sources ask for: DialogHelp(n), CommandHelp(n),
// and numbers handed to ShowHelp directly.
std::set<int> ContextsUsedInCode()
{
    const std::regex dialog(R"(DialogHelp\(\s*(\d+)\s*\))"), command(R"(CommandHelp\(\s*(\d+)\s*\))"),
        direct(R"(ShowHelp\(\s*(?:[^,()]*,\s*)?(0x[0-9A-Fa-f]+|\d+)\s*\))");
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
            for (auto [re, base] : {std::pair{&dialog, 0x20000}, std::pair{&command, 0x10000}, std::pair{&direct, 0}})
                for (std::sregex_iterator m(text.begin(), text.end(), *re), end; m != end; ++m)
                    used.insert(base + static_cast<int>(std::stol((*m)[1].str(), nullptr, 0)));
        }
    }
    return used;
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
    const std::regex local(R"re(name="Local" value="([^"]+)")re");
    for (const char* file : {"quillnote.hhc", "quillnote.hhk"}) {
        const std::string text = ReadBytes(kBook + "/" + file);
        ASSERT_FALSE(text.empty()) << file;
        for (std::sregex_iterator m(text.begin(), text.end(), local), end; m != end; ++m)
            listed.insert((*m)[1].str());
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
