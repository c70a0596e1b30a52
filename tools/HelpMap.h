#pragma once
#include <map>
#include <string>
#include <string_view>

// Help topics are asked for by context number: 0x10000 plus the resource
// number of a command, 0x20000 plus the resource number of a dialog or
// window. The help book's project file maps each number to a page.
constexpr int CommandHelp(int commandResource)
{
    return 0x10000 + commandResource;
}
constexpr int DialogHelp(int dialogResource)
{
    return 0x20000 + dialogResource;
}

// The pages the program asks for by name.
inline constexpr int kHelpMainWindow = DialogHelp(128);
inline constexpr int kHelpTitleBar = DialogHelp(140);
inline constexpr int kHelpTipOfTheDay = DialogHelp(203);
inline constexpr int kHelpTopics = CommandHelp(57667);
inline constexpr int kHelpF1 = CommandHelp(57670);
inline constexpr int kHelpContext = CommandHelp(57669);
inline constexpr int kHelpKeyboard = CommandHelp(32862);
inline constexpr int kHelpFaq = CommandHelp(32863);
inline constexpr int kHelpNoteEditor = CommandHelp(32791); // F1 in a note: its keys

// The [MAP] and [ALIAS] sections of a help project file (.hhp): every
// "#define NAME number" whose NAME has an alias "NAME=page.htm", as context
// number to page. Numbers may be decimal or 0x hexadecimal.
std::map<int, std::string> ParseHelpMap(std::string_view projectText);
