#include "backup/StagedTree.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"

namespace {

bool IsRealFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class CTreeMover {
public:
    CTreeMover(const std::string& staging, const std::string& storage, IFileSystem& fs)
        : m_staging(staging), m_storage(storage), m_fs(fs)
    {
    }

    // Moves the staged folder `rel` ("" for the staging folder itself).
    void MoveFolder(const std::string& rel)
    {
        const std::string from = rel.empty() ? m_staging : JoinPath(m_staging, rel);
        const std::string to = rel.empty() ? m_storage : JoinPath(m_storage, rel);
        if (!rel.empty()) {
            struct stat st {};
            const bool exists = ::lstat(to.c_str(), &st) == 0;
            if (exists && !S_ISDIR(st.st_mode)) {
                Fail(rel); // a file or a link stands where the folder goes
                return;
            }
            std::error_code ec;
            if (!exists || (HoldsNoFiles(to) && (std::filesystem::remove_all(to, ec), !ec))) {
                if (::rename(from.c_str(), to.c_str()) == 0)
                    return;
                if (::mkdir(to.c_str(), 0755) != 0 && !IsRealFolder(to)) {
                    Fail(rel);
                    return;
                }
            }
        }
        std::vector<std::string> names;
        if (!EntriesOf(from, names))
            return m_failed.push_back(rel.empty() ? std::string(".") : rel);
        for (const std::string& name : names) {
            const std::string child = rel.empty() ? name : rel + "/" + name;
            if (IsRealFolder(JoinPath(m_staging, child)))
                MoveFolder(child);
            else
                MoveFile(child);
        }
    }

    std::vector<std::string> TakeFailures() { return std::move(m_failed); }

private:
    // The names in folder `dir`; false when it cannot be listed.
    bool EntriesOf(const std::string& dir, std::vector<std::string>& names) { return m_fs.ListFolder(dir, names); }

    // True when the folder at `path` holds nothing but (nested) empty folders.
    bool HoldsNoFiles(const std::string& path)
    {
        std::vector<std::string> names;
        if (!EntriesOf(path, names))
            return false; // what cannot be seen may hold anything
        for (const std::string& name : names) {
            std::string child = JoinPath(path, name);
            if (!IsRealFolder(child) || !HoldsNoFiles(child))
                return false;
        }
        return true;
    }

    void MoveFile(const std::string& rel)
    {
        const std::string from = JoinPath(m_staging, rel), to = JoinPath(m_storage, rel);
        if (IsRealFolder(to))
            return m_failed.push_back(rel);
        if (::rename(from.c_str(), to.c_str()) == 0)
            return;
        // A folder of the store on another file system: copy, replacing atomically.
        struct stat st {};
        if (errno == EXDEV && ::stat(from.c_str(), &st) == 0 && m_fs.CopyFile(from, to)) {
            struct timespec times[2] = {st.st_mtim, st.st_mtim};
            ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
            return;
        }
        m_failed.push_back(rel);
    }

    // Every staged file below `rel` stays unmoved.
    void Fail(const std::string& rel)
    {
        const std::string from = JoinPath(m_staging, rel);
        std::vector<std::string> names;
        if (!IsRealFolder(from) || !EntriesOf(from, names))
            return m_failed.push_back(rel);
        for (const std::string& name : names)
            Fail(rel + "/" + name);
    }

    std::string m_staging;
    std::string m_storage;
    IFileSystem& m_fs;
    std::vector<std::string> m_failed;
};

} // namespace

std::vector<std::string> MoveStagedTree(const std::string& staging, const std::string& storage, IFileSystem& fs)
{
    CTreeMover mover(staging, storage, fs);
    mover.MoveFolder("");
    return mover.TakeFailures();
}
