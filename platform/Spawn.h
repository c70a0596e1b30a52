#pragma once
#include <functional>
#include <string>
#include <vector>

// Starts `program` (looked up on PATH) with `args` as its argument vector,
// never through a shell, and does not wait for it; its end is collected in
// the background, where `afterEnd` (when given) then runs, on a thread of
// its own. False with `error` set when it cannot be started (not installed,
// say); `afterEnd` does not run then.
[[nodiscard]] bool SpawnDetached(const std::string& program, const std::vector<std::string>& args,
                                 std::string& error, std::function<void()> afterEnd = {});
// Whether `program` is an executable file on PATH (or the path given).
bool ProgramOnPath(const std::string& program);
