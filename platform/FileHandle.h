#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What one look at a name tells, and one open file read or written piece by
// piece. IFileSystem hands both out; its LastError() tells why one failed.

// A moment as files keep it: seconds since 1970-01-01 00:00 UTC and the nanoseconds after them.
struct FileTime {
    int64_t seconds = 0;
    int32_t nanoseconds = 0;
    bool operator==(const FileTime&) const = default;
};

enum class FileKind { Missing, File, Folder, Link, Other };

// A name as it is, a symbolic link not followed.
struct FileInfo {
    FileKind kind = FileKind::Missing;
    uint32_t unixMode = 0; // type and permission bits as Unix keeps them (zip archives carry them)
    int64_t size = 0;
    FileTime modified;
    uint64_t device = 0; // device and inode together name one file
    uint64_t inode = 0;
};

// A name in a folder and what it is; `info.kind` is Missing when it went
// away, or could not be examined, after the folder was listed.
struct FolderEntry {
    std::string name;
    FileInfo info;
};

// How IFileSystem::OpenFile opens. "NoLink" refuses a symbolic link in the last part of the path.
enum class FileOpen {
    Read,        // an existing file
    ReadNoLink,  // an existing file
    CreateNew,   // a new, empty file (permissions 0644); refused when the name is taken
    WriteNoLink, // a new or emptied file (permissions 0644)
};

// One open file, closed when destroyed. Used by one thread at a time; a
// false is explained by LastError() of the file system that opened it.
class IFileHandle {
public:
    virtual ~IFileHandle() = default;

    // What the open file is.
    [[nodiscard]] virtual bool Inspect(FileInfo& info) = 0;
    // Up to `size` bytes from where the last read ended (fewer may come while
    // more are left); `got` is 0 at the end.
    [[nodiscard]] virtual bool Read(void* buffer, size_t size, size_t& got) = 0;
    // Up to `size` bytes from `offset`, fewer only at the end of the file;
    // `got` counts what came before a failure too.
    [[nodiscard]] virtual bool ReadAt(void* buffer, size_t size, int64_t offset, size_t& got) = 0;
    // All `size` bytes, after what was written before.
    [[nodiscard]] virtual bool Write(const void* bytes, size_t size) = 0;
    // Sets the access and the modification time to `time`.
    [[nodiscard]] virtual bool SetModifiedTime(FileTime time) = 0;
    // Puts the file on the disk: its bytes and everything the system keeps of it.
    [[nodiscard]] virtual bool Flush() = 0;
    // Puts the file's bytes (and its size) on the disk, not its times.
    [[nodiscard]] virtual bool FlushData() = 0;
    // False when the system reports a late write error; the handle is closed either way.
    [[nodiscard]] virtual bool Close() = 0;
};
