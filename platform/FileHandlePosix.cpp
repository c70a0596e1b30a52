// Open files, and what a look at a name tells, on POSIX systems.
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/PosixFailure.h"

using posix_platform::FileInfoFromStat;
using posix_platform::RecordFailure;

namespace {

// Owns the descriptor; the destructor closes it only when Close has not already done so.
class CPosixFileHandle : public IFileHandle {
public:
    explicit CPosixFileHandle(int fd) : m_fd(fd) {}
    ~CPosixFileHandle() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CPosixFileHandle(const CPosixFileHandle&) = delete;
    CPosixFileHandle& operator=(const CPosixFileHandle&) = delete;

    bool Inspect(FileInfo& info) override
    {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return RecordFailure(errno);
        info = FileInfoFromStat(st);
        return true;
    }

    // A single read retried on EINTR, so fewer bytes than asked may come; zero means end of file.
    bool Read(void* buffer, size_t size, size_t& got) override
    {
        got = 0;
        for (;;) {
            ssize_t n = ::read(m_fd, buffer, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return RecordFailure(errno);
            got = static_cast<size_t>(n);
            return true;
        }
    }

    // pread leaves the file offset alone, so this does not disturb Read. Example: asking 100
    // bytes, a first pread of 60 makes the next ask for 40 at offset + 60; only end of file stops
    // it short.
    bool ReadAt(void* buffer, size_t size, int64_t offset, size_t& got) override
    {
        got = 0;
        auto* out = static_cast<char*>(buffer);
        while (got < size) {
            ssize_t n = ::pread(m_fd, out + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return RecordFailure(errno);
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        return true;
    }

    bool Write(const void* bytes, size_t size) override
    {
        const auto* p = static_cast<const char*>(bytes);
        while (size > 0) {
            ssize_t n = ::write(m_fd, p, size);
            if (n < 0 && errno == EINTR)
                continue;
            // A write of zero bytes counts as EIO so the loop cannot spin forever.
            if (n <= 0)
                return RecordFailure(n < 0 ? errno : EIO);
            p += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    bool SetModifiedTime(FileTime time) override
    {
        const struct timespec t = {static_cast<time_t>(time.seconds), time.nanoseconds};
        // The two elements are the access and the modification time, both set to `time`.
        const struct timespec times[2] = {t, t};
        return ::futimens(m_fd, times) == 0 || RecordFailure(errno);
    }

    bool Flush() override { return ::fsync(m_fd) == 0 || RecordFailure(errno); }
    bool FlushData() override { return ::fdatasync(m_fd) == 0 || RecordFailure(errno); }

    bool Close() override
    {
        // The member is cleared first, so the destructor never closes the descriptor a second
        // time, even when close fails; closing twice returns true.
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0 || RecordFailure(errno);
    }

private:
    int m_fd;
};

int OpenFlags(FileOpen how)
{
    switch (how) {
    case FileOpen::Read: return O_RDONLY;
    case FileOpen::ReadNoLink: return O_RDONLY | O_NOFOLLOW;
    case FileOpen::CreateNew: return O_WRONLY | O_CREAT | O_EXCL;
    case FileOpen::WriteNoLink: return O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
    }
    // Reached only for a value outside the enum.
    return O_RDONLY;
}

} // namespace

FileInfo posix_platform::FileInfoFromStat(const struct stat& st)
{
    FileInfo info;
    switch (st.st_mode & S_IFMT) {
    case S_IFREG: info.kind = FileKind::File; break;
    case S_IFDIR: info.kind = FileKind::Folder; break;
    case S_IFLNK: info.kind = FileKind::Link; break;
    default: info.kind = FileKind::Other; break;
    }
    // Keeps both the type and the permission bits.
    info.unixMode = static_cast<uint32_t>(st.st_mode);
    info.size = static_cast<int64_t>(st.st_size);
    info.modified = {static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int32_t>(st.st_mtim.tv_nsec)};
    info.device = static_cast<uint64_t>(st.st_dev);
    info.inode = static_cast<uint64_t>(st.st_ino);
    return info;
}

bool CPosixFileSystem::Inspect(const std::string& path, FileInfo& info)
{
    info = FileInfo{};
    struct stat st {};
    // lstat reports a symbolic link as Link rather than what it points to.
    if (::lstat(path.c_str(), &st) == 0) {
        info = FileInfoFromStat(st);
        return true;
    }
    // A missing name is success, with the kind left Missing by the reset above.
    return errno == ENOENT || RecordFailure(errno);
}

bool CPosixFileSystem::ListFolderEntries(const std::string& path, std::vector<FolderEntry>& entries)
{
    entries.clear();
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return RecordFailure(errno);
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        FolderEntry& entry = entries.emplace_back();
        entry.name = e->d_name;
        struct stat st {};
        // Looked at relative to the open folder and without following links; when this fails the
        // entry keeps kind Missing.
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            entry.info = FileInfoFromStat(st);
    }
    ::closedir(dir);
    return true;
}

std::unique_ptr<IFileHandle> CPosixFileSystem::OpenFile(const std::string& path, FileOpen how)
{
    // The mode only matters when a file is created and is reduced by the process umask; O_CLOEXEC
    // keeps the descriptor from passing to child programs.
    int fd = ::open(path.c_str(), OpenFlags(how) | O_CLOEXEC, 0644);
    if (fd < 0) {
        RecordFailure(errno);
        return nullptr;
    }
    return std::make_unique<CPosixFileHandle>(fd);
}

// Walks `relative` one part at a time with openat from a descriptor of `root`, refusing links and
// "..", so the file reached stays below root. Only a regular file is handed back.
std::unique_ptr<IFileHandle> OpenFileBelow(const std::string& root, std::string_view relative)
{
    int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        RecordFailure(errno);
        return nullptr;
    }
    // One part at a time, each opened where the one before it is, none through a link.
    for (;;) {
        const size_t slash = relative.find('/');
        const std::string part(relative.substr(0, slash));
        // An empty part rejects a leading, trailing or doubled slash; for "a//b" the second part
        // is empty, giving ENOENT.
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos) {
            ::close(dir);
            RecordFailure(ENOENT);
            return nullptr;
        }
        const bool last = slash == std::string_view::npos;
        // O_NONBLOCK: opening a pipe must not wait for a writer; a regular file ignores it.
        const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | (last ? O_NONBLOCK : O_DIRECTORY);
        const int next = ::openat(dir, part.c_str(), flags);
        // Saved before close, which may change errno.
        const int error = errno;
        ::close(dir);
        if (next < 0) {
            // O_NOFOLLOW on a link gives ELOOP, and O_DIRECTORY on a link or a non-folder gives
            // ENOTDIR; both are reported as ELOOP.
            RecordFailure(error == ELOOP || error == ENOTDIR ? ELOOP : error);
            return nullptr;
        }
        if (!last) {
            // The folder just opened becomes the base of the next part; the previous one was
            // already closed above.
            dir = next;
            relative.remove_prefix(slash + 1);
            continue;
        }
        struct stat st {};
        // Anything but a regular file, such as a pipe or a device, is closed and refused with
        // EINVAL.
        if (::fstat(next, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(next);
            RecordFailure(EINVAL);
            return nullptr;
        }
        return std::make_unique<CPosixFileHandle>(next);
    }
}
