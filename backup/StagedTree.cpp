/*
 * Moves a staged folder tree into the storage folder depth first. CTreeMover::MoveFolder tries one
 * rename for each folder the store lacks or holds only empty folders at; otherwise it recurses
 * into the staged entries and moves files one by one with MoveFile. Each path that could not be
 * moved is appended to m_failed, relative to the two roots. Fail records the staged files below a
 * folder blocked by a file or link in the store, so nothing is written through it. MoveStagedTree
 * builds one mover, starts it at the staging root and hands back the failures.
 */
#include "backup/StagedTree.h"

#include "platform/FileSystem.h"

namespace {

class CTreeMover {
public:
    CTreeMover(const std::string& staging, const std::string& storage, IFileSystem& fs)
        : m_staging(staging), m_storage(storage), m_fs(fs)
    {
    }

    // Moves the staged folder `rel` ("" for the staging folder itself).
    void MoveFolder(const std::string& rel)
    {
        // The empty path stands for the two roots themselves, so they are used as they are rather
        // than joined with an empty name.
        const std::string from = rel.empty() ? m_staging : JoinPath(m_staging, rel);
        const std::string to = rel.empty() ? m_storage : JoinPath(m_storage, rel);
        if (!rel.empty()) {
            FileInfo info;
            // A failed Inspect counts as absent, the same as a Missing kind; the rename below then
            // decides.
            const bool exists = m_fs.Inspect(to, info) && info.kind != FileKind::Missing;
            if (exists && info.kind != FileKind::Folder) {
                Fail(rel); // a file or a link stands where the folder goes
                return;
            }
            // A store folder holding only empty folders is removed so the staged folder can take
            // its place with one rename. If that removal fails, or real files are there, the
            // entries are merged one by one instead.
            if (!exists || (HoldsNoFiles(to) && m_fs.RemoveTree(to))) {
                if (m_fs.Rename(from, to) == IFileSystem::Renamed::Done)
                    return;
                // A failed rename, for example across file systems, falls back to creating the
                // folder and moving its entries. A failed CreateFolder is tolerated when a real
                // folder already stands there.
                if (!m_fs.CreateFolder(to) && !IsRealFolder(to)) {
                    Fail(rel);
                    return;
                }
            }
        }
        std::vector<std::string> names;
        // The staging root is reported as "." because an empty relative path would name nothing.
        if (!EntriesOf(from, names))
            return m_failed.push_back(rel.empty() ? std::string(".") : rel);
        for (const std::string& name : names) {
            const std::string child = rel.empty() ? name : rel + "/" + name;
            // Anything that is not a real folder is treated as a file, including entries Inspect
            // cannot read; MoveFile then reports them if they cannot move.
            if (IsRealFolder(JoinPath(m_staging, child)))
                MoveFolder(child);
            else
                MoveFile(child);
        }
    }

    // Moves the list out, leaving m_failed moved-from; call it once, after MoveFolder("").
    std::vector<std::string> TakeFailures() { return std::move(m_failed); }

private:
    bool IsRealFolder(const std::string& path)
    {
        FileInfo info;
        return m_fs.Inspect(path, info) && info.kind == FileKind::Folder;
    }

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
            // Any non-folder entry at any depth makes the answer false. For example, a/b/ empty
            // gives true, while a/b/x.txt gives false.
            if (!IsRealFolder(child) || !HoldsNoFiles(child))
                return false;
        }
        return true;
    }

    void MoveFile(const std::string& rel)
    {
        const std::string from = JoinPath(m_staging, rel), to = JoinPath(m_storage, rel);
        // A staged file never replaces a folder of the store; it is reported instead.
        if (IsRealFolder(to))
            return m_failed.push_back(rel);
        const IFileSystem::Renamed renamed = m_fs.Rename(from, to);
        if (renamed == IFileSystem::Renamed::Done)
            return;
        // A folder of the store on another file system: copy, replacing atomically.
        FileInfo info;
        // Only a plain file is copied. Other kinds that failed to rename, and any other rename
        // result, are reported. The copy gets the staged modification time, and a failure to set
        // it is ignored.
        if (renamed == IFileSystem::Renamed::AcrossFileSystems && m_fs.Inspect(from, info) &&
            info.kind == FileKind::File && m_fs.CopyFile(from, to)) {
            (void)m_fs.SetModifiedTime(to, info.modified);
            return;
        }
        m_failed.push_back(rel);
    }

    // Every staged file below `rel` stays unmoved.
    void Fail(const std::string& rel)
    {
        const std::string from = JoinPath(m_staging, rel);
        std::vector<std::string> names;
        // A leaf, or a folder that cannot be listed, is reported itself; otherwise the failures
        // name the staged files below. For example, blocked folder a holding a/x and a/b/y reports
        // a/x and a/b/y.
        if (!IsRealFolder(from) || !EntriesOf(from, names))
            return m_failed.push_back(rel);
        for (const std::string& name : names)
            Fail(rel + "/" + name);
    }

    std::string m_staging;
    std::string m_storage;
    IFileSystem& m_fs;
    // The relative paths that could not be moved, in the order they were visited.
    std::vector<std::string> m_failed;
};

} // namespace

std::vector<std::string> MoveStagedTree(const std::string& staging, const std::string& storage, IFileSystem& fs)
{
    CTreeMover mover(staging, storage, fs);
    mover.MoveFolder("");
    return mover.TakeFailures();
}
