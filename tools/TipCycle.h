#pragma once
#include <functional>
#include <optional>
#include <string>

// The tip pages "tip_NN.htm" in a folder, shown in turn 1 to 50 and again,
// skipping numbers that have no page.

// "<folder>/tip_NN.htm", NN the number with at least two digits.
std::string TipPath(const std::string& folder, int number);

struct CTipChoice {
    std::string path; // the page to show
    int nextTipId;    // what last_tip_id becomes: the number to try next time
};

// The page to show for the stored `lastTipId`: that number first (even one
// outside 1 to 50, once), then the following ones 1 to 50 in a circle; when
// none of fifty names exists, tip_01 (next 2). None when there is no page at
// all. `exists` tells whether a file exists.
std::optional<CTipChoice> NextTip(const std::string& folder, int lastTipId,
                                  const std::function<bool(const std::string&)>& exists);

// A folder of the program's own pages (`name` "Tips" or "help") in the first
// of the data folders (platform/DataFiles.h) that holds it: installed, or in
// the build tree; the build tree's when none does.
std::string ProgramResourceFolder(const std::string& programPath, const std::string& name,
                                  const std::function<bool(const std::string&)>& isFolder);
