#include "platform/FolderWatch.h"

#include "platform/FileSystem.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace {

// Writes in place, replacements by rename, new and removed entries. Reads and
// attribute changes are left out: they change nothing a reader sees.
constexpr uint32_t kEntryEvents =
    IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;
// The folder itself went away or was replaced.
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

} // namespace

CFolderWatch::CFolderWatch() = default;

CFolderWatch::~CFolderWatch()
{
    Clear();
}

bool CFolderWatch::Add(const std::string& folder)
{
    if (m_fd < 0) {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0) {
            m_lastFailure = std::string("the system cannot watch folders: ") + std::strerror(errno);
            return false;
        }
    }
    // IN_DONT_FOLLOW: a folder that is a symbolic link is not watched through it.
    const int wd = ::inotify_add_watch(m_fd, folder.c_str(), kEntryEvents | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (wd < 0) {
        m_lastFailure = folder + ": " + std::strerror(errno);
        return false;
    }
    m_folders[wd] = folder;
    return true;
}

void CFolderWatch::Clear()
{
    if (m_fd >= 0)
        ::close(m_fd); // drops every watch with it
    m_fd = -1;
    m_folders.clear();
}

CFolderWatch::Changes CFolderWatch::Take()
{
    Changes changes;
    if (m_fd < 0)
        return changes;
    std::set<std::string> named;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            break; // EAGAIN: read to the end
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                changes.overflowed = true;
                continue;
            }
            const auto folder = m_folders.find(event->wd);
            if (folder == m_folders.end())
                continue;
            if (event->mask & kFolderGone) {
                changes.overflowed = true;
                if (event->mask & IN_IGNORED)
                    m_folders.erase(folder);
                continue;
            }
            if (event->len > 0 && event->name[0] != '\0')
                named.insert(JoinPath(folder->second, event->name));
        }
    }
    changes.paths.assign(named.begin(), named.end());
    return changes;
}
