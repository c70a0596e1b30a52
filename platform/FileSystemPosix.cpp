#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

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
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// A name beside `path` that no other writer picks: the process id and a
// random suffix, hidden with a leading dot.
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
            return {};
        }
        bool ok = WriteAll(fd, bytes) && ::fdatasync(fd) == 0;
        ok = (::close(fd) == 0) && ok;
        if (!ok) {
            ::unlink(tmp.c_str());
            return {};
        }
        return tmp;
    }
    return {};
}

} // namespace

bool CPosixFileSystem::ReadFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (st.st_size > 0)
        bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool CPosixFileSystem::WriteFileAtomic(const std::string& path, std::string_view bytes)
{
    std::string tmp = WriteTemporary(path, bytes);
    if (tmp.empty())
        return false;
    // Keep the permissions of the file being replaced.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        ::chmod(tmp.c_str(), st.st_mode & 07777);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool CPosixFileSystem::CreateNewFile(const std::string& path, std::string_view bytes)
{
    std::string tmp = WriteTemporary(path, bytes);
    if (tmp.empty())
        return false;
    // link() refuses an existing name, so the new file never replaces one.
    bool ok = ::link(tmp.c_str(), path.c_str()) == 0;
    ::unlink(tmp.c_str());
    return ok;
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
        return false;
    }
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

bool CPosixFileSystem::CreateFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0755) == 0;
}

bool CPosixFileSystem::IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CPosixFileSystem::CopyFile(const std::string& from, const std::string& to)
{
    std::string bytes;
    if (!ReadFile(from, bytes))
        return false;
    return WriteFileAtomic(to, bytes);
}

bool CPosixFileSystem::RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool CPosixFileSystem::ListFolder(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return true;
}

IFileSystem& DefaultFileSystem()
{
    static CPosixFileSystem fs;
    return fs;
}

std::string JoinPath(std::string_view dir, std::string_view name)
{
    std::string out(dir);
    if (!out.empty() && out.back() != '/')
        out += '/';
    out += name;
    return out;
}
