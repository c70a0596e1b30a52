#pragma once
#include <cstdint>
#include <string>

// Seconds since 1970-01-01 00:00 UTC.
struct FileTimes {
    int64_t created = 0;  // birth time where the file system keeps one, else the modification time
    int64_t modified = 0;
};

// The times of the file at `path` (a link is not followed); false when it cannot be examined.
bool GetFileTimes(const std::string& path, FileTimes& times);
