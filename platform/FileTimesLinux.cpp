/*
 * Fills FileTimes from one statx call on the path itself, not on a link's target.
 */
#include "platform/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

bool GetFileTimes(const std::string& path, FileTimes& times)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_BTIME, &sx) != 0)
        return false;
    times.modified = sx.stx_mtime.tv_sec;
    // The kernel leaves STATX_BTIME out of stx_mask when no birth time is kept.
    times.created = (sx.stx_mask & STATX_BTIME) ? static_cast<int64_t>(sx.stx_btime.tv_sec) : times.modified;
    return true;
}
