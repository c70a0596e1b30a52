#include "platform/StoreLock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/FileSystem.h"

namespace {

// Makes `path` and its missing parents; failures show when the lock file is opened.
void MakeFolders(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) == 0)
        return;
    std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        MakeFolders(path.substr(0, slash));
    (void)::mkdir(path.c_str(), 0777);
}

// The lock files this process holds, by device and inode.
std::mutex g_heldMutex;
std::set<std::pair<uint64_t, uint64_t>> g_held;

} // namespace

bool CStoreLock::HeldInThisProcess(const std::string& folder)
{
    struct stat st {};
    if (::lstat(JoinPath(AbsolutePath(folder), kFileName).c_str(), &st) != 0)
        return false;
    std::lock_guard<std::mutex> lock(g_heldMutex);
    return g_held.count({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}) > 0;
}

bool CStoreLock::Acquire(const std::string& folder, const std::string& program, int waitMilliseconds)
{
    const std::string absolute = AbsolutePath(folder);
    if (Held() && absolute == m_folder)
        return true;
    Release();
    m_holder.clear();
    m_holderProgram.clear();
    m_lastFailure.clear();
    MakeFolders(absolute);
    const std::string path = JoinPath(absolute, kFileName);
    // A lock file that is a symbolic link could make the holder's line land
    // in a file of someone else's choosing.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        m_lastFailure = path + ": " + (errno == ELOOP ? std::string("is a symbolic link") : std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_lastFailure = path + ": not a regular file";
        ::close(fd);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_lastFailure = path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ReadHolder(fd);
            m_lastFailure = "the notes in " + absolute + " are in use by " +
                            (m_holder.empty() ? std::string("another process") : m_holder);
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    // Who holds it, for the others to name; a line that cannot be written
    // only leaves them saying "another process".
    const std::string line = std::to_string(::getpid()) + ' ' + program + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, line.data(), line.size(), 0);
    m_fd = fd;
    m_folder = absolute;
    m_device = static_cast<uint64_t>(st.st_dev);
    m_inode = static_cast<uint64_t>(st.st_ino);
    std::lock_guard<std::mutex> lock(g_heldMutex);
    g_held.insert({m_device, m_inode});
    return true;
}

void CStoreLock::Release()
{
    if (m_fd < 0)
        return;
    {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        g_held.erase({m_device, m_inode});
    }
    (void)!::ftruncate(m_fd, 0); // the next holder writes its own line
    ::close(m_fd);               // closing the last descriptor gives the lock up
    m_fd = -1;
    m_folder.clear();
}

void CStoreLock::ReadHolder(int fd)
{
    char buf[256];
    ssize_t got = ::pread(fd, buf, sizeof buf - 1, 0);
    if (got <= 0)
        return;
    std::string text(buf, static_cast<size_t>(got));
    text = text.substr(0, text.find('\n'));
    const std::string::size_type space = text.find(' ');
    if (space == std::string::npos || space == 0)
        return;
    const std::string pid = text.substr(0, space);
    if (pid.find_first_not_of("0123456789") != std::string::npos)
        return;
    std::string program = text.substr(space + 1);
    // The name is printed: only plain characters of it.
    std::erase_if(program, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    m_holderProgram = program;
    m_holder = (program.empty() ? std::string("process ") : program + " (process ") + pid + (program.empty() ? "" : ")");
}
