#include "store/RestoreJournal.h"

#include <cstdlib>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace {

// A relative path that stays inside its folder: no empty, "." or ".." part.
bool IsConfined(std::string_view rel)
{
    if (rel.empty() || rel.front() == '/')
        return false;
    size_t pos = 0;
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

bool WriteRestoreJournal(IFileSystem& fs, const std::string& storage, const std::string& staging,
                         const std::vector<std::string>& relPaths)
{
    std::string text = "staging=" + std::string(LastPathComponent(staging)) + "\n";
    for (const std::string& rel : relPaths)
        text += rel + "\n";
    return fs.WriteFileAtomic(JoinPath(storage, kRestoreJournalName), text) && fs.FlushFolder(storage);
}

void RemoveRestoreJournal(IFileSystem& fs, const std::string& storage)
{
    (void)fs.RemoveFile(JoinPath(storage, kRestoreJournalName));
    (void)fs.FlushFolder(storage);
}

int FinishInterruptedRestore(IFileSystem& fs, const std::string& storage)
{
    const std::string journal = JoinPath(storage, kRestoreJournalName);
    FileInfo info;
    if (!fs.Inspect(journal, info) || info.kind != FileKind::File)
        return -1;
    std::string text;
    if (!fs.ReadFile(journal, text))
        return -1;
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            nl = text.size();
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    int moved = 0;
    if (!lines.empty() && lines[0].rfind("staging=", 0) == 0) {
        const std::string name(LastPathComponent(lines[0].substr(8)));
        // ".restore.<pid>.<16 hex>.tmp": a restore whose process still runs is at work, not interrupted.
        const size_t pidAt = name.find('.', 1) + 1, pidEnd = name.find('.', pidAt);
        if (pidAt > 0 && pidEnd != std::string::npos && pidEnd > pidAt &&
            name.find_first_not_of("0123456789", pidAt) == pidEnd &&
            !ProcessIsGone(std::strtol(name.c_str() + pidAt, nullptr, 10)))
            return -1;
        const std::string staging = JoinPath(storage, name);
        FileInfo folder;
        if (!name.empty() && name[0] == '.' && fs.Inspect(staging, folder) && folder.kind == FileKind::Folder) {
            for (size_t i = 1; i < lines.size(); ++i) {
                const std::string& rel = lines[i];
                FileInfo staged;
                if (!IsConfined(rel) || !fs.Inspect(JoinPath(staging, rel), staged) || staged.kind != FileKind::File)
                    continue; // moved before the restore was stopped
                if (MakeParents(fs, storage, rel) &&
                    fs.Rename(JoinPath(staging, rel), JoinPath(storage, rel)) == IFileSystem::Renamed::Done)
                    ++moved;
            }
            (void)fs.RemoveTree(staging);
        }
    }
    RemoveRestoreJournal(fs, storage);
    return moved;
}
