#include "backup/EntryOutput.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const unsigned char* p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

size_t ReadAt(int fd, unsigned char* p, size_t n, int64_t offset)
{
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<size_t>(r);
    }
    return done;
}

} // namespace

CEntryOutput::~CEntryOutput()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_existing >= 0)
        ::close(m_existing);
}

bool CEntryOutput::Stage(const std::string& stagedPath)
{
    m_stagedPath = stagedPath;
    m_fd = ::open(stagedPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    m_stageFailed = m_fd < 0;
    return m_fd >= 0;
}

bool CEntryOutput::CompareWith(const std::string& existingPath, const std::string& stagedPath)
{
    m_stagedPath = stagedPath;
    m_existing = ::open(existingPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (m_existing < 0 || ::fstat(m_existing, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (m_existing >= 0)
            ::close(m_existing);
        m_existing = -1;
        return false;
    }
    m_existingSize = st.st_size;
    return true;
}

bool CEntryOutput::Write(const unsigned char* p, size_t n)
{
    if (m_existing >= 0) {
        m_buffer.resize(n);
        if (ReadAt(m_existing, m_buffer.data(), n, m_matched) == n && std::memcmp(m_buffer.data(), p, n) == 0) {
            m_matched += static_cast<int64_t>(n);
            return true;
        }
        if (!SwitchToStaging())
            return false;
    }
    return m_fd < 0 || WriteAll(m_fd, p, n);
}

// From the first difference on the entry is staged: the matching part is
// copied from the existing file first. False on a write error; a staged
// file that cannot be made leaves StageFailed() and discards the rest.
bool CEntryOutput::SwitchToStaging()
{
    int existing = m_existing;
    m_existing = -1;
    bool ok = true;
    if (Stage(m_stagedPath)) {
        m_buffer.resize(1 << 18);
        for (int64_t copied = 0; ok && copied < m_matched;) {
            size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(m_buffer.size()), m_matched - copied));
            size_t got = ReadAt(existing, m_buffer.data(), want, copied);
            ok = got == want && WriteAll(m_fd, m_buffer.data(), got);
            copied += static_cast<int64_t>(got);
        }
    }
    ::close(existing);
    return ok;
}

bool CEntryOutput::Finish(int64_t mtime)
{
    if (m_existing >= 0 && m_matched != m_existingSize && !SwitchToStaging())
        return false; // the existing file is longer: the entry is staged whole
    if (m_fd < 0)
        return true;
    struct timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
    ::futimens(m_fd, times);
    int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
}
