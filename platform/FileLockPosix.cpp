#include "platform/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PosixFailure.h"

CFileLock::Result CFileLock::TryLock(const std::string& path)
{
    Release();
    // Its holder may remove the file, and another put a new one in its place,
    // between the open and the lock: the lock of a file no longer named
    // `path` holds nothing, so the name is opened again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            posix_platform::RecordFailure(error);
            return error == ENOENT ? Result::Missing : Result::Failed;
        }
        int locked = 0;
        while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Result::HeldElsewhere;
            posix_platform::RecordFailure(error);
            return Result::Failed;
        }
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            m_fd = fd;
            return Result::Taken;
        }
        ::close(fd);
    }
    return Result::Failed;
}

void CFileLock::Release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd); // closing the only descriptor gives the lock up
    m_fd = -1;
}
