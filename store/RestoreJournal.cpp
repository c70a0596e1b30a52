/*
 * Writes, removes and replays the restore journal. Its text is one "staging=<name>" line followed
 * by one relative path per line. Write produces it under a temporary name, locks it and then
 * renames it, and FinishInterruptedRestore takes the same lock to tell a stopped restore from a
 * running one. When replaying, IsConfined and MakeParents keep every move below storage.
 */
#include "store/RestoreJournal.h"

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace {

// A relative path that stays inside its folder: no empty, "." or ".." part.
bool IsConfined(std::string_view rel)
{
    // A leading slash is refused as an absolute path.
    if (rel.empty() || rel.front() == '/')
        return false;
    size_t pos = 0;
    // The bound is <= so that the part after the last slash is checked too. For "a/b/" that part
    // is empty and is refused; after the final part pos is size+1, which ends the loop.
    while (pos <= rel.size()) {
        size_t end = rel.find('/', pos);
        if (end == std::string_view::npos)
            end = rel.size();
        std::string_view part = rel.substr(pos, end - pos);
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos)
            return false;
        pos = end + 1;
    }
    return true;
}

// Makes the folders of `rel` below `root`, never through a link or a file.
bool MakeParents(IFileSystem& fs, const std::string& root, std::string_view rel)
{
    size_t slash = rel.find('/');
    while (slash != std::string_view::npos) {
        const std::string path = JoinPath(root, rel.substr(0, slash));
        FileInfo info;
        // For "a/b/c.htm" the prefixes "a" and "a/b" are checked, while the last part, the file
        // itself, is left to the rename.
        if (!fs.Inspect(path, info))
            return false;
        if (info.kind == FileKind::Missing && !fs.CreateFolder(path))
            return false;
        if (info.kind != FileKind::Missing && info.kind != FileKind::Folder)
            return false;
        slash = rel.find('/', slash + 1);
    }
    return true;
}

} // namespace

bool CRestoreJournal::Write(IFileSystem& fs, const std::string& storage, const std::string& staging,
                            const std::vector<std::string>& relPaths)
{
    // Only the last component is recorded, and the replay joins it back onto storage.
    std::string text = "staging=" + std::string(LastPathComponent(staging)) + "\n";
    for (const std::string& rel : relPaths)
        text += rel + "\n";
    // Locked under a name of its own, then given the journal's name: never
    // seen without its lock.
    const std::string journal = JoinPath(storage, kRestoreJournalName);
    const std::string written = TemporaryNameFor(journal);
    if (!fs.WriteFileAtomic(written, text))
        return false;
    // If either step fails, the lock is dropped and the temporary file is removed, so nothing is
    // left under the journal's name.
    if (m_lock.TryLock(written) != CFileLock::Result::Taken ||
        fs.Rename(written, journal) != IFileSystem::Renamed::Done) {
        m_lock.Release();
        (void)fs.RemoveFile(written);
        return false;
    }
    // The rename must reach the disk before any file moves; otherwise the journal is taken away
    // and Write fails.
    if (!fs.FlushFolder(storage)) {
        Remove(fs, storage);
        return false;
    }
    return true;
}

void CRestoreJournal::Remove(IFileSystem& fs, const std::string& storage)
{
    (void)fs.RemoveFile(JoinPath(storage, kRestoreJournalName));
    (void)fs.FlushFolder(storage);
    // Released only after the file is gone; releasing it first would let another process lock the
    // journal and replay a finished restore.
    m_lock.Release();
}

CJournalOutcome FinishInterruptedRestore(IFileSystem& fs, const std::string& storage, bool mayFinish)
{
    const std::string journal = JoinPath(storage, kRestoreJournalName);
    FileInfo info;
    // A journal that cannot be inspected also counts as none.
    if (!fs.Inspect(journal, info) || info.kind != FileKind::File)
        return {}; // a link or a folder of that name is no journal a restore wrote
    CFileLock lock;
    switch (lock.TryLock(journal)) {
    case CFileLock::Result::Missing:
        return {}; // its restore ended meanwhile
    case CFileLock::Result::HeldElsewhere:
        return {JournalState::AtWork, 0};
    case CFileLock::Result::Failed:
        return {JournalState::Unfinished, 0};
    case CFileLock::Result::Taken:
        break;
    }
    std::string text;
    // Without mayFinish the journal stays in place for a caller that holds the store's lock.
    if (!mayFinish || !fs.ReadFile(journal, text))
        return {JournalState::Unfinished, 0};
    std::vector<std::string> lines;
    // For "staging=.x\na\n" this gives the lines "staging=.x" and "a"; a trailing newline adds no
    // empty line.
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            nl = text.size();
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    int moved = 0;
    if (!lines.empty() && lines[0].rfind("staging=", 0) == 0) {
        // 8 is the length of "staging=".
        const std::string name(LastPathComponent(lines[0].substr(8)));
        const std::string staging = JoinPath(storage, name);
        FileInfo folder;
        // The staging name must start with '.' and be a folder. Otherwise nothing is moved, but
        // the journal is still removed below.
        if (!name.empty() && name[0] == '.' && fs.Inspect(staging, folder) && folder.kind == FileKind::Folder) {
            for (size_t i = 1; i < lines.size(); ++i) {
                const std::string& rel = lines[i];
                FileInfo staged;
                if (!IsConfined(rel) || !fs.Inspect(JoinPath(staging, rel), staged) || staged.kind != FileKind::File)
                    continue; // moved before the restore was stopped
                // moved counts only the renames that were done.
                if (MakeParents(fs, storage, rel) &&
                    fs.Rename(JoinPath(staging, rel), JoinPath(storage, rel)) == IFileSystem::Renamed::Done)
                    ++moved;
            }
            (void)fs.RemoveTree(staging);
        }
    }
    // Removed while its lock is held, so that no one else finishes it again.
    (void)fs.RemoveFile(journal);
    (void)fs.FlushFolder(storage);
    return {JournalState::Finished, moved};
}
