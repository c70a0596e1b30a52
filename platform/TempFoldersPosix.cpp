/*
 * Picks a shared root for short-lived folders from the environment, makes uniquely named private
 * folders under it with mkdtemp, and sweeps away earlier ones by prefix. RemoveOwnTempFolders
 * reads all matching names before touching any, then checks each entry without following links and
 * removes only directories owned by the user this process runs as.
 */
#include "platform/TempFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

std::string RuntimeOrTempFolder()
{
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return "/tmp";
}

std::string MakePrivateTempFolder(const std::string& root, const std::string& prefix, std::string& error)
{
    // mkdtemp replaces the trailing six X characters in place, so on success the pattern string
    // itself is the new folder's path.
    std::string pattern = root + "/" + prefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) { // made with permissions 0700
        error = "cannot make a folder in " + root + ": " + std::strerror(errno);
        return {};
    }
    return pattern;
}

void RemoveOwnTempFolders(const std::string& root, const std::string& prefix)
{
    DIR* dir = ::opendir(root.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    // Names are gathered first and removed afterwards, so deleting folders does not disturb the
    // readdir walk.
    while (const struct dirent* e = ::readdir(dir))
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
            names.emplace_back(e->d_name);
    const uid_t self = ::getuid();
    for (const std::string& name : names) {
        struct stat st {};
        // fstatat relative to the open directory with AT_SYMLINK_NOFOLLOW looks at the entry
        // itself, so a link carrying the prefix reports as a link and is skipped; so is another
        // user's folder.
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != self)
            continue;
        std::error_code ignored; // what cannot be removed now is tried again next time
        std::filesystem::remove_all(root + "/" + name, ignored);
    }
    ::closedir(dir);
}
