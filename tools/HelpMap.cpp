/*
 * Reads a help project's text line by line, tracking the current section. It collects "#define
 * NAME number" lines from [MAP] and "NAME=page" lines from [ALIAS], then joins the two by NAME
 * into a context number to page map. Blank lines and lines starting with ';' are skipped.
 */
#include "tools/HelpMap.h"

#include <cstdlib>

#include "platform/TextCodec.h"

std::map<int, std::string> ParseHelpMap(std::string_view projectText)
{
    std::map<std::string, int> numbers;
    std::map<std::string, std::string> aliases;
    std::string section;
    size_t start = 0;
    while (start < projectText.size()) {
        size_t nl = projectText.find('\n', start);
        if (nl == std::string_view::npos)
            nl = projectText.size();
        const std::string_view line = TrimWhite(projectText.substr(start, nl - start));
        start = nl + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[') {
            // Section names are compared in lower case, so "[MAP]" and "[Map]" both open the map
            // section.
            section = ToLowerAscii(line);
            continue;
        }
        if (section == "[map]" && line.rfind("#define", 0) == 0) {
            std::string rest(TrimWhite(line.substr(7)));
            const size_t space = rest.find_first_of(" \t");
            if (space == std::string::npos)
                continue;
            const std::string name = rest.substr(0, space);
            const std::string value(TrimWhite(std::string_view(rest).substr(space)));
            char* end = nullptr;
            // Base 0 reads "0x10080" as hex and "42" as decimal, but also reads "010" as octal 8.
            // A number with text after it, such as "12abc", is dropped.
            const long number = std::strtol(value.c_str(), &end, 0);
            if (end && *end == '\0' && !value.empty())
                numbers[name] = static_cast<int>(number);
        } else if (section == "[alias]") {
            const size_t eq = line.find('=');
            // A later alias for the same name replaces the earlier one.
            if (eq != std::string_view::npos)
                aliases[std::string(TrimWhite(line.substr(0, eq)))] = std::string(TrimWhite(line.substr(eq + 1)));
        }
    }
    std::map<int, std::string> map;
    // Names without an alias are dropped. If two names share a number, the alphabetically later
    // name's page wins, since the map is walked in key order.
    for (const auto& [name, number] : numbers)
        if (auto it = aliases.find(name); it != aliases.end())
            map[number] = it->second;
    return map;
}
