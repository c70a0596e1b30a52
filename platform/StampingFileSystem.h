#pragma once
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/FileSystem.h"

// A file system that passes every operation on to another one and remembers,
// for the paths it is told to follow, the stamp each had when this process
// last read or wrote it. Whoever watches the files for changes made by other
// programs compares against it, so that the process's own writes are never
// taken for someone else's. Any thread.
class CStampingFileSystem : public IFileSystem {
public:
    explicit CStampingFileSystem(IFileSystem& inner) : m_inner(inner) {}

    // Which paths to follow; none until it is set. The stamps known stay. Reads are followed only
    // for paths `followReads` accepts too (a search reads every page; only
    // the store's own files need their reads remembered).
    void Follow(std::function<bool(const std::string&)> followWrites,
                std::function<bool(const std::string&)> followReads);
    // The stamp `path` had when this process last read, wrote or Remember()ed
    // it: FileStamp{} when it was missing then, none when it was never seen.
    std::optional<FileStamp> KnownStamp(const std::string& path) const;
    // Takes the stamp `path` has now as the one this process knows, and its
    // bytes as those it has (a page the editor shows, read by the engine).
    FileStamp Remember(const std::string& path);
    // Whether `path`, whose stamp differs from the one known, still holds
    // the bytes this process last read or wrote (a synchronising tool touched
    // its times, or wrote the same bytes again): its stamp is then taken as
    // known. False when they differ, or when no bytes are known for it.
    bool ContentAsKnown(const std::string& path);
    // Every path a stamp is remembered for.
    std::vector<std::string> KnownPaths() const;
    // Forgets every stamp.
    void ForgetAll();

    [[nodiscard]] bool ReadFile(const std::string& path, std::string& bytes) override;
    [[nodiscard]] bool ReadFilePieces(const std::string& path,
                                      const std::function<void(std::string_view)>& sink) override;
    [[nodiscard]] bool WriteFileAtomic(const std::string& path, std::string_view bytes) override;
    [[nodiscard]] bool WriteFileAtomicPieces(const std::string& path,
                                             const std::function<bool(const PieceWriter&)>& produce) override;
    [[nodiscard]] bool CreateNewFile(const std::string& path, std::string_view bytes) override;
    [[nodiscard]] bool Exists(const std::string& path) override { return m_inner.Exists(path); }
    [[nodiscard]] bool Stat(const std::string& path, FileStamp& stamp) override { return m_inner.Stat(path, stamp); }
    [[nodiscard]] bool CreateFolder(const std::string& path) override { return m_inner.CreateFolder(path); }
    [[nodiscard]] bool IsFolder(const std::string& path) override { return m_inner.IsFolder(path); }
    [[nodiscard]] bool CopyFile(const std::string& from, const std::string& to) override;
    [[nodiscard]] bool CopyFileNew(const std::string& from, const std::string& to) override;
    [[nodiscard]] bool MakeWritable(const std::string& path) override { return m_inner.MakeWritable(path); }
    [[nodiscard]] bool RemoveFile(const std::string& path) override;
    [[nodiscard]] bool ListFolder(const std::string& path, std::vector<std::string>& names) override
    {
        return m_inner.ListFolder(path, names);
    }
    void RemoveStaleTemporaries(const std::string& folder) override { m_inner.RemoveStaleTemporaries(folder); }
    [[nodiscard]] bool Inspect(const std::string& path, FileInfo& info) override { return m_inner.Inspect(path, info); }
    [[nodiscard]] bool ListFolderEntries(const std::string& path, std::vector<FolderEntry>& entries) override
    {
        return m_inner.ListFolderEntries(path, entries);
    }
    std::unique_ptr<IFileHandle> OpenFile(const std::string& path, FileOpen how) override;
    [[nodiscard]] bool CreatePrivateFolder(const std::string& path) override
    {
        return m_inner.CreatePrivateFolder(path);
    }
    [[nodiscard]] Renamed Rename(const std::string& from, const std::string& to) override;
    [[nodiscard]] bool SetModifiedTime(const std::string& path, FileTime time) override;
    [[nodiscard]] bool RemoveTree(const std::string& path) override;
    [[nodiscard]] bool FlushFolder(const std::string& path) override { return m_inner.FlushFolder(path); }
    [[nodiscard]] bool FlushFileSystemOf(const std::string& path) override { return m_inner.FlushFileSystemOf(path); }
    std::string LastError() const override { return m_inner.LastError(); }

private:
    // Remembers the stamp of `path` when it is followed, and the hash of
    // its bytes when they are known; `ok` is passed on.
    bool Wrote(bool ok, const std::string& path, std::optional<uint64_t> hash = std::nullopt);
    // Remembers the stamp alone; the bytes become unknown.
    FileStamp Stamp(const std::string& path);
    void BeforeRead(const std::string& path);
    void Read(const std::string& path, uint64_t hash);
    bool Followed(const std::string& path, bool reading) const;

    IFileSystem& m_inner;
    mutable std::mutex m_mutex;
    std::function<bool(const std::string&)> m_followWrites;
    std::function<bool(const std::string&)> m_followReads;
    std::unordered_map<std::string, FileStamp> m_stamps;
    std::unordered_map<std::string, uint64_t> m_hashes; // of the bytes last read or written, where known
};
