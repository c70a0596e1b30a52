#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/PosixFailure.h"

namespace {

// The reason of this thread's last failed operation, for LastError().
thread_local std::string t_lastError;

// Records `error` (an errno value) as the reason of the failure being
// returned, and returns false for the caller to pass on.
bool Fail(int error)
{
    t_lastError = std::error_code(error, std::generic_category()).message();
    return false;
}

} // namespace

bool posix_platform::RecordFailure(int error)
{
    return Fail(error);
}

namespace {

bool WriteAll(int fd, std::string_view bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// The process id and a random suffix, hidden with a leading dot:
// ".<name>.<pid>.<16 hex digits>.tmp".
std::string TemporaryNameFor(const std::string& path)
{
    static thread_local std::mt19937_64 rng{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
    std::string::size_type slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d.%016llx.tmp", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(rng()));
    return dir + "." + base + suffix;
}

namespace {

// Writes `bytes` into a fresh temporary file beside `path` and flushes it.
// Returns the temporary name, or an empty string after cleaning up.
std::string WriteTemporary(const std::string& path, std::string_view bytes)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string tmp = TemporaryNameFor(path);
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            Fail(errno);
            return {};
        }
        bool ok = WriteAll(fd, bytes) && (::fdatasync(fd) == 0 || Fail(errno));
        ok = (::close(fd) == 0 || Fail(errno)) && ok;
        if (!ok) {
            ::unlink(tmp.c_str());
            return {};
        }
        return tmp;
    }
    Fail(EEXIST);
    return {};
}

// The folder part of `path` ("." for a bare name).
std::string FolderOf(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Copies what is left of `in` to `out`, inside the kernel where it can.
bool CopyAll(int in, int out)
{
    for (;;) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return Fail(errno);
        break; // not between these two files: copy through memory
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(errno);
        if (n == 0)
            return true;
        if (!WriteAll(out, std::string_view(buf, static_cast<size_t>(n))))
            return false;
    }
}

// Fills a new file without a name in `folder` with `fill(fd)` and flushes it,
// so that a writer killed half-way leaves nothing behind. Returns the
// descriptor; -1 when the file system cannot make such files (or the folder
// is unusable), -2 when filling or flushing failed (the reason recorded).
template <class Fill>
int WriteUnnamed(const std::string& folder, Fill fill)
{
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    // A filler that gives up without a failed write has no reason of its own.
    t_lastError = std::error_code(ECANCELED, std::generic_category()).message();
    if (!fill(fd) || (::fdatasync(fd) != 0 && !Fail(errno))) {
        ::close(fd);
        return -2;
    }
    return fd;
}

// Gives the unnamed file `fd` the name `path`; fails with EEXIST when the name is taken.
bool NameUnnamed(int fd, const std::string& path)
{
    char proc[48];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    // Without /proc: allowed to privileged processes only.
    return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

enum class Outcome { Done, Failed, Unsupported };

// The replacement through an unnamed file: only the moment between naming it
// and renaming it over `path` can leave a temporary file behind.
template <class Fill>
Outcome ReplaceThroughUnnamed(const std::string& path, Fill fill)
{
    int fd = WriteUnnamed(FolderOf(path), fill);
    if (fd == -1)
        return Outcome::Unsupported;
    if (fd < 0)
        return Outcome::Failed;
    // Keep the permissions of the file being replaced.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    std::string tmp;
    bool named = false;
    for (int attempt = 0; attempt < 8 && !named; ++attempt) {
        tmp = TemporaryNameFor(path);
        named = NameUnnamed(fd, tmp);
        if (!named && errno != EEXIST)
            break;
    }
    const int error = errno;
    ::close(fd);
    if (!named) {
        if (error != EEXIST)
            return Outcome::Unsupported;
        Fail(error);
        return Outcome::Failed;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        Fail(errno);
        ::unlink(tmp.c_str());
        return Outcome::Failed;
    }
    return Outcome::Done;
}

} // namespace

bool CPosixFileSystem::ReadFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Fail(EISDIR);
    }
    // Read straight into the string; a file that grows meanwhile is read to its end.
    // One byte more than the file holds lets the read that finds the end
    // land without growing the string (growing fills 64 KB with zeros, which
    // for ten thousand small text files cost more than reading them).
    size_t got = 0;
    bytes.resize(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 0);
    for (;;) {
        if (got == bytes.size())
            bytes.resize(got + 65536);
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            bytes.clear();
            return Fail(error);
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    ::close(fd);
    return true;
}

bool CPosixFileSystem::ReadFilePieces(const std::string& path, const std::function<void(std::string_view)>& sink)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return Fail(error);
    }
    // One buffer, used again for every piece: small enough to stay in the
    // caches, and to come from the heap rather than from fresh pages.
    std::string buf(size_t{64} << 10, '\0');
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            return n == 0 || Fail(error);
        }
        sink(std::string_view(buf.data(), static_cast<size_t>(n)));
    }
}

bool CPosixFileSystem::WriteFileAtomic(const std::string& path, std::string_view bytes)
{
    Outcome outcome = ReplaceThroughUnnamed(path, [bytes](int fd) { return WriteAll(fd, bytes); });
    if (outcome != Outcome::Unsupported)
        return outcome == Outcome::Done;
    // File systems without unnamed files: a named temporary file.
    std::string tmp = WriteTemporary(path, bytes);
    if (tmp.empty())
        return false;
    // Keep the permissions of the file being replaced.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        ::chmod(tmp.c_str(), st.st_mode & 07777);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(tmp.c_str());
        return Fail(error);
    }
    return true;
}

bool CPosixFileSystem::WriteFileAtomicPieces(const std::string& path,
                                             const std::function<bool(const PieceWriter&)>& produce)
{
    Outcome outcome = ReplaceThroughUnnamed(
        path, [&produce](int fd) { return produce([fd](std::string_view piece) { return WriteAll(fd, piece); }); });
    if (outcome != Outcome::Unsupported)
        return outcome == Outcome::Done;
    // Gathered in memory, the pieces cannot fail to be written: a false is the producer's own.
    t_lastError = std::error_code(ECANCELED, std::generic_category()).message();
    return IFileSystem::WriteFileAtomicPieces(path, produce);
}

bool CPosixFileSystem::CreateNewFile(const std::string& path, std::string_view bytes)
{
    int fd = WriteUnnamed(FolderOf(path), [bytes](int out) { return WriteAll(out, bytes); });
    if (fd == -2)
        return false;
    if (fd >= 0) {
        // linkat() refuses an existing name, so the new file never replaces one.
        bool named = NameUnnamed(fd, path);
        int error = errno;
        ::close(fd);
        if (named || error == EEXIST)
            return named || Fail(error);
    }
    std::string tmp = WriteTemporary(path, bytes);
    if (tmp.empty())
        return false;
    // link() refuses an existing name, so the new file never replaces one.
    if (::link(tmp.c_str(), path.c_str()) == 0) {
        ::unlink(tmp.c_str());
        return true;
    }
    if (errno == EEXIST) {
        ::unlink(tmp.c_str());
        return Fail(EEXIST);
    }
    // File systems without hard links (FAT on a USB stick): a rename that
    // refuses an existing name does the same.
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    bool ok = false;
    if ((error == EINVAL || error == ENOSYS) && !Exists(path)) {
        ok = ::rename(tmp.c_str(), path.c_str()) == 0;
        error = errno;
    }
    if (!ok)
        ::unlink(tmp.c_str());
    return ok || Fail(error);
}

bool CPosixFileSystem::Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool CPosixFileSystem::Stat(const std::string& path, FileStamp& stamp)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        stamp = FileStamp{};
        return Fail(errno);
    }
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

bool CPosixFileSystem::CreateFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0755) == 0 || Fail(errno);
}

bool CPosixFileSystem::IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// The source of a copy, open for reading; -1 with the reason recorded when
// it cannot be opened or is a folder.
int OpenCopySource(const std::string& from)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        Fail(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(in);
        Fail(error);
        return -1;
    }
    return in;
}

} // namespace

bool CPosixFileSystem::CopyFile(const std::string& from, const std::string& to)
{
    const int in = OpenCopySource(from);
    if (in < 0)
        return false;
    Outcome outcome = ReplaceThroughUnnamed(to, [in](int out) { return CopyAll(in, out); });
    ::close(in);
    if (outcome != Outcome::Unsupported)
        return outcome == Outcome::Done;
    std::string bytes;
    if (!ReadFile(from, bytes))
        return false;
    return WriteFileAtomic(to, bytes);
}

bool CPosixFileSystem::CopyFileNew(const std::string& from, const std::string& to)
{
    const int in = OpenCopySource(from);
    if (in < 0)
        return false;
    int fd = WriteUnnamed(FolderOf(to), [in](int out) { return CopyAll(in, out); });
    ::close(in);
    if (fd == -2)
        return false;
    if (fd >= 0) {
        // linkat() refuses an existing name, so the copy never replaces a file.
        const bool named = NameUnnamed(fd, to);
        const int error = errno;
        ::close(fd);
        if (named || error == EEXIST)
            return named || Fail(error);
    }
    // No unnamed files or no hard links here: the copy goes through memory.
    std::string bytes;
    if (!ReadFile(from, bytes))
        return false;
    return CreateNewFile(to, bytes);
}

bool CPosixFileSystem::MakeWritable(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Fail(errno);
    if (st.st_mode & S_IWUSR)
        return true;
    return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0 || Fail(errno);
}

bool CPosixFileSystem::RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 || Fail(errno);
}

bool CPosixFileSystem::ListFolder(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return Fail(errno);
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return true;
}

void CPosixFileSystem::RemoveStaleTemporaries(const std::string& folder)
{
    std::vector<std::string> names;
    if (!ListFolder(folder, names))
        return;
    for (const std::string& name : names) {
        // ".<name>.<pid>.<16 hex digits>.tmp", as TemporaryNameFor makes them.
        constexpr size_t kTail = 1 + 16 + 4;
        if (name.size() < 1 + 1 + 1 + 1 + kTail || name[0] != '.' || name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const size_t hexAt = name.size() - kTail + 1;
        if (name[hexAt - 1] != '.' ||
            name.find_first_not_of("0123456789abcdef", hexAt) != name.size() - 4)
            continue;
        const size_t pidEnd = hexAt - 1;
        const size_t pidAt = name.rfind('.', pidEnd - 1) + 1;
        if (pidAt < 3 || pidAt >= pidEnd || name.find_first_not_of("0123456789", pidAt) != pidEnd)
            continue;
        const long pid = std::strtol(name.c_str() + pidAt, nullptr, 10);
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue; // its writer may still be at work
        const std::string path = JoinPath(folder, name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored); // a staging folder
        } else {
            ::unlink(path.c_str());
        }
    }
}

bool CPosixFileSystem::CreatePrivateFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0700) == 0 || Fail(errno);
}

IFileSystem::Renamed CPosixFileSystem::Rename(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return Renamed::Done;
    const int error = errno;
    Fail(error);
    return error == EXDEV ? Renamed::AcrossFileSystems : Renamed::Failed;
}

bool CPosixFileSystem::SetModifiedTime(const std::string& path, FileTime time)
{
    const struct timespec t = {static_cast<time_t>(time.seconds), time.nanoseconds};
    const struct timespec times[2] = {t, t};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 || Fail(errno);
}

bool CPosixFileSystem::RemoveTree(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !ec || Fail(ec.value());
}

bool CPosixFileSystem::FlushFolder(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    const bool ok = ::fsync(fd) == 0 || Fail(errno);
    ::close(fd);
    return ok;
}

bool CPosixFileSystem::FlushFileSystemOf(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    const bool ok = ::syncfs(fd) == 0 || Fail(errno);
    ::close(fd);
    return ok;
}

std::string CPosixFileSystem::LastError() const
{
    return t_lastError;
}

void CPosixFileSystem::SetLastError(std::string reason)
{
    t_lastError = std::move(reason);
}

IFileSystem& DefaultFileSystem()
{
    static CPosixFileSystem fs;
    return fs;
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

std::string JoinPath(std::string_view dir, std::string_view name)
{
    std::string out(dir);
    if (!out.empty() && out.back() != '/')
        out += '/';
    out += name;
    return out;
}

std::string_view LastPathComponent(std::string_view name)
{
    size_t cut = name.find_last_of("/\\");
    if (cut != std::string_view::npos)
        name = name.substr(cut + 1);
    if (name == "." || name == "..")
        return {};
    return name;
}

std::string ResolvedPath(const std::string& path)
{
    // The deepest part that exists, resolved, with the rest added back.
    std::string head = path, tail;
    for (;;) {
        if (char* real = ::realpath(head.c_str(), nullptr)) {
            std::string out = real;
            std::free(real);
            return tail.empty() ? out : JoinPath(out, tail);
        }
        const std::string::size_type slash = head.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return path;
        tail = tail.empty() ? head.substr(slash + 1) : head.substr(slash + 1) + "/" + tail;
        head.erase(slash);
    }
}

bool ProcessIsGone(long pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
