/*
 * Picks tip pages in a circle of numbers 1 to 50, and finds folders of the program's own pages,
 * with the file tests passed in by the caller.
 */
#include "tools/TipCycle.h"

#include "platform/DataFiles.h"

#include <cstdio>

std::string TipPath(const std::string& folder, int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "tip_%02d.htm", number);
    return folder + "/" + name;
}

std::optional<CTipChoice> NextTip(const std::string& folder, int lastTipId,
                                  const std::function<bool(const std::string&)>& exists)
{
    // The stored number is tried before it advances, and 50 wraps to 1: a lastTipId of 7 that
    // finds tip_07 gives nextTipId 8.
    int n = lastTipId;
    for (int tries = 0; tries < 50; ++tries) {
        const std::string path = TipPath(folder, n);
        n = n % 50 + 1;
        if (exists(path))
            return CTipChoice{path, n};
    }
    if (const std::string first = TipPath(folder, 1); exists(first))
        return CTipChoice{first, 2};
    return std::nullopt;
}

std::string ProgramResourceFolder(const std::string& programPath, const std::string& name,
                                  const std::function<bool(const std::string&)>& isFolder)
{
    const std::vector<std::string> folders = DataFolders(programPath);
    for (const std::string& folder : folders)
        if (isFolder(folder + "/" + name))
            return folder + "/" + name;
    // When no folder holds it, the last data folder's path is given anyway; `name` alone is given
    // when there are no data folders.
    return folders.empty() ? name : folders.back() + "/" + name;
}
