#pragma once
// For the POSIX sources of platform/ only: the calling thread's failure
// reason, which CPosixFileSystem::LastError() gives, and what a stat tells.
#include <sys/stat.h>

#include "platform/FileHandle.h"

namespace posix_platform {

// Records errno value `error` as the reason of the failure being returned;
// returns false for the caller to pass on.
bool RecordFailure(int error);

FileInfo FileInfoFromStat(const struct stat& st);

} // namespace posix_platform
