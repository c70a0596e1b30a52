#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileHandle.h"

// What a caller can tell about a file without reading it; equal stamps mean
// the file has not been replaced or changed in between.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// File access of the store, behind an interface so that tests can inject
// failures (a writer that fails on the third call, a read-only folder).
// Paths use "/" and are UTF-8.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    [[nodiscard]] virtual bool ReadFile(const std::string& path, std::string& bytes) = 0;
    // Hands the file to `sink` piece by piece, in order, so that a large file
    // is never held whole. False when it cannot be opened or read.
    [[nodiscard]] virtual bool ReadFilePieces(const std::string& path,
                                              const std::function<void(std::string_view)>& sink)
    {
        std::string bytes;
        if (!ReadFile(path, bytes))
            return false;
        sink(bytes);
        return true;
    }
    // Replaces `path` whole: a temporary file in the same folder is written,
    // flushed to disk and renamed over the old one. On failure the old file
    // is untouched and no temporary file is left behind.
    [[nodiscard]] virtual bool WriteFileAtomic(const std::string& path, std::string_view bytes) = 0;
    // WriteFileAtomic for a file made piece by piece: `produce` hands the
    // bytes to the writer it gets, in order, and returns false to give up. It
    // may be called more than once, so a large file is never held whole.
    using PieceWriter = std::function<bool(std::string_view)>;
    [[nodiscard]] virtual bool WriteFileAtomicPieces(const std::string& path,
                                                     const std::function<bool(const PieceWriter&)>& produce)
    {
        std::string bytes;
        if (!produce([&bytes](std::string_view piece) { bytes.append(piece); return true; }))
            return false;
        return WriteFileAtomic(path, bytes);
    }
    // Creates `path` with `bytes` only when nothing exists there yet; the file
    // appears complete or not at all. False when the name is taken.
    [[nodiscard]] virtual bool CreateNewFile(const std::string& path, std::string_view bytes) = 0;
    // An answer, not an operation that fails: LastError() is left alone.
    [[nodiscard]] virtual bool Exists(const std::string& path) = 0;
    [[nodiscard]] virtual bool Stat(const std::string& path, FileStamp& stamp) = 0;
    // Creates one folder level; false when it exists already or cannot be made.
    [[nodiscard]] virtual bool CreateFolder(const std::string& path) = 0;
    // An answer, not an operation that fails: LastError() is left alone.
    [[nodiscard]] virtual bool IsFolder(const std::string& path) = 0;
    // Copies `from` over `to` atomically.
    [[nodiscard]] virtual bool CopyFile(const std::string& from, const std::string& to) = 0;
    // Copies `from` to `to` only when nothing exists at `to` yet; the copy
    // appears complete or not at all. False when the name is taken.
    [[nodiscard]] virtual bool CopyFileNew(const std::string& from, const std::string& to) = 0;
    // Lets the owner write `path`, so that a copy of a read-only file can be edited.
    [[nodiscard]] virtual bool MakeWritable(const std::string& path) = 0;
    [[nodiscard]] virtual bool RemoveFile(const std::string& path) = 0;
    // Names of the entries of a folder, without "." and "..".
    [[nodiscard]] virtual bool ListFolder(const std::string& path, std::vector<std::string>& names) = 0;
    // Removes the temporary files (and folders) that writers killed half-way
    // left in `folder`; those of running writers stay.
    virtual void RemoveStaleTemporaries(const std::string& folder) { (void)folder; }

    // Operations for walking and rearranging a folder tree, a file at a time.
    // Each takes paths; where a symbolic link must not be followed, it says so.

    // What is at `path`, a symbolic link not followed. Kind Missing and true
    // when nothing is there; false when it cannot be told (a part of the path
    // is a file, or cannot be searched).
    [[nodiscard]] virtual bool Inspect(const std::string& path, FileInfo& info) = 0;
    // The entries of a folder, without "." and "..", each examined as
    // Inspect does, in the order the file system keeps them.
    [[nodiscard]] virtual bool ListFolderEntries(const std::string& path, std::vector<FolderEntry>& entries) = 0;
    // Opens the file at `path`; null when it cannot be opened as asked.
    virtual std::unique_ptr<IFileHandle> OpenFile(const std::string& path, FileOpen how) = 0;
    // Creates one folder level only its owner may enter; false when it exists already or cannot be made.
    [[nodiscard]] virtual bool CreatePrivateFolder(const std::string& path) = 0;
    enum class Renamed { Done, AcrossFileSystems, Failed };
    // Gives the file or folder `from` the name `to`, replacing a file there
    // (or an empty folder, for a folder). AcrossFileSystems, with nothing
    // changed, when the two names are on different file systems.
    [[nodiscard]] virtual Renamed Rename(const std::string& from, const std::string& to) = 0;
    // Sets the access and the modification time of `path`; a symbolic link is not followed.
    [[nodiscard]] virtual bool SetModifiedTime(const std::string& path, FileTime time) = 0;
    // Removes `path` and, for a folder, everything in it; symbolic links are
    // removed, never followed. True when nothing was there.
    [[nodiscard]] virtual bool RemoveTree(const std::string& path) = 0;
    // Puts the folder's list of names on the disk, so that a file renamed into it stays after a crash.
    [[nodiscard]] virtual bool FlushFolder(const std::string& path) = 0;
    // Puts everything written so far to the file system that holds `path` on the disk.
    [[nodiscard]] virtual bool FlushFileSystemOf(const std::string& path) = 0;
    // Why the calling thread's last operation that returned false failed, in
    // the system's words ("No space left on device"). Each thread has its own;
    // read it right after the failure, before the thread's next operation.
    virtual std::string LastError() const = 0;
};

class CPosixFileSystem : public IFileSystem {
public:
    [[nodiscard]] bool ReadFile(const std::string& path, std::string& bytes) override;
    [[nodiscard]] bool ReadFilePieces(const std::string& path,
                                      const std::function<void(std::string_view)>& sink) override;
    [[nodiscard]] bool WriteFileAtomic(const std::string& path, std::string_view bytes) override;
    [[nodiscard]] bool WriteFileAtomicPieces(const std::string& path,
                                             const std::function<bool(const PieceWriter&)>& produce) override;
    [[nodiscard]] bool CreateNewFile(const std::string& path, std::string_view bytes) override;
    [[nodiscard]] bool Exists(const std::string& path) override;
    [[nodiscard]] bool Stat(const std::string& path, FileStamp& stamp) override;
    [[nodiscard]] bool CreateFolder(const std::string& path) override;
    [[nodiscard]] bool IsFolder(const std::string& path) override;
    [[nodiscard]] bool CopyFile(const std::string& from, const std::string& to) override;
    [[nodiscard]] bool CopyFileNew(const std::string& from, const std::string& to) override;
    [[nodiscard]] bool MakeWritable(const std::string& path) override;
    [[nodiscard]] bool RemoveFile(const std::string& path) override;
    [[nodiscard]] bool ListFolder(const std::string& path, std::vector<std::string>& names) override;
    void RemoveStaleTemporaries(const std::string& folder) override;
    [[nodiscard]] bool Inspect(const std::string& path, FileInfo& info) override;
    [[nodiscard]] bool ListFolderEntries(const std::string& path, std::vector<FolderEntry>& entries) override;
    std::unique_ptr<IFileHandle> OpenFile(const std::string& path, FileOpen how) override;
    [[nodiscard]] bool CreatePrivateFolder(const std::string& path) override;
    [[nodiscard]] Renamed Rename(const std::string& from, const std::string& to) override;
    [[nodiscard]] bool SetModifiedTime(const std::string& path, FileTime time) override;
    [[nodiscard]] bool RemoveTree(const std::string& path) override;
    [[nodiscard]] bool FlushFolder(const std::string& path) override;
    [[nodiscard]] bool FlushFileSystemOf(const std::string& path) override;
    std::string LastError() const override;

protected:
    // For file systems built on this one that refuse operations themselves:
    // makes `reason` what LastError() gives on the calling thread.
    static void SetLastError(std::string reason);
};

IFileSystem& DefaultFileSystem();

// A hidden name beside `path` that no other writer picks, carrying this
// process's id, for a file or folder that is renamed or removed when the work
// is done. RemoveStaleTemporaries recognises it once the process is gone.
std::string TemporaryNameFor(const std::string& path);

// `path` made absolute against the current directory, without "." and ".."
// parts (read as text, as a file URL reads them).
std::string AbsolutePath(const std::string& path);

// The part of `name` after its last "/" or "\\"; empty for "." and "..".
// Names read from data files pass through it so they stay inside their folder.
std::string_view LastPathComponent(std::string_view name);

// "dir" + "/" + "name", without doubling a separator.
std::string JoinPath(std::string_view dir, std::string_view name);

// `path` (absolute) with its symbolic links and "." and ".." resolved as far
// as its folders exist, the rest added back as it is.
std::string ResolvedPath(const std::string& path);

// True when no process with id `pid` runs on this machine (one that runs
// under another user counts as running).
bool ProcessIsGone(long pid);

// Opens for reading the regular file at `relative` (parts joined by "/")
// below the folder `root`, following no symbolic link below `root` (the
// root itself may be reached through one): a part that is a link, or a file
// that is not a regular one (a pipe, a device, a folder), is refused, with
// no wait on it. Null when refused or when it cannot be opened; the file
// system's LastError() says why.
std::unique_ptr<IFileHandle> OpenFileBelow(const std::string& root, std::string_view relative);
