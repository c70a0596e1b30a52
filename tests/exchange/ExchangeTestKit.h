#pragma once
// What the import and export tests share: a store in a temporary folder,
// an import run through its steps, the notes and files it left, and a file
// system that fails where a test asks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <atomic>
#include <filesystem>
#include <sys/stat.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exchange/NoteExport.h"
#include "exchange/NoteImport.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "tests/store/StoreTestKit.h"

namespace exchange_test {

namespace fs = std::filesystem;

inline std::string Fixture(std::string_view rel)
{
    return FixturePath("exchange/" + std::string(rel));
}

// A loaded empty store with the settings a first start writes.
struct CImportStore : CTestStore {
    CImportStore()
    {
        EXPECT_TRUE(Load());
    }
    std::string Html() const { return dir / "html"; }
    std::string Bin() const { return dir / "html/bin"; }
};

// Read and commit; the report, whatever happened.
inline CImportReport Import(CNoteDatabase& db, ImportFormat format, std::vector<std::string> paths,
                            std::string tag = {}, IFileSystem* fs = nullptr, bool* ok = nullptr)
{
    CImportOptions options;
    options.format = format;
    options.paths = std::move(paths);
    options.tag = std::move(tag);
    CNoteImport import(db, options, fs);
    CCancellableProgress progress;
    bool done = import.Read(progress) && import.Commit(db);
    if (ok)
        *ok = done;
    else
        EXPECT_TRUE(done) << import.Report().failure;
    return import.Report();
}

inline const CNoteRecord* NoteTitled(const CNoteDatabase& db, std::string_view title)
{
    for (const CNoteRecord& note : db.Notes())
        if (note.m_title == title)
            return &note;
    return nullptr;
}

inline std::vector<std::string> TagNames(const CNoteDatabase& db, const CNoteRecord& note)
{
    std::vector<std::string> names;
    for (int32_t id : note.m_tagIds)
        if (const CTagRecord* tag = id ? db.Tags().Find(id) : nullptr)
            names.push_back(tag->m_name);
    return names;
}

// The page of a note in UTF-8, and its text companion.
inline std::string PageOf(const CNoteDatabase& db, const CNoteRecord& note)
{
    return DecodeUtf16File(ReadBytes(db.NoteFilePath(note.m_noteId)));
}
inline std::string TextOf(const CNoteDatabase& db, const CNoteRecord& note)
{
    return DecodeUtf16File(ReadBytes(db.TextPath(note)));
}
// The body of a page: what lies between its body tags.
inline std::string BodyOf(const std::string& page)
{
    const std::string lower = ToLowerAscii(page);
    size_t start = lower.find("<body");
    start = start == std::string::npos ? 0 : lower.find('>', start) + 1;
    const size_t end = lower.rfind("</body>");
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Every file below `root` (relative path -> bytes), the lock file left out:
// what "the store as it was" means.
inline std::map<std::string, std::string> FilesBelow(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(entry.path(), root).string();
        if (rel == "Quillnote.lock")
            continue;
        files[rel] = entry.is_regular_file() ? ReadBytes(entry.path().string()) : std::string("<folder>");
    }
    return files;
}

// Compares two FilesBelow, naming only what differs.
inline void ExpectSameFiles(const std::map<std::string, std::string>& actual,
                            const std::map<std::string, std::string>& expected)
{
    for (const auto& [name, bytes] : expected) {
        auto it = actual.find(name);
        if (it == actual.end())
            ADD_FAILURE() << "gone: " << name;
        else if (it->second != bytes)
            ADD_FAILURE() << "changed: " << name;
    }
    for (const auto& [name, bytes] : actual)
        if (!expected.count(name))
            ADD_FAILURE() << "new: " << name;
}

// The names in the bin folder that belong to `id`.
inline std::vector<std::string> BinFilesOf(const std::string& bin, NoteId id)
{
    std::vector<std::string> names;
    const std::string prefix = std::to_string(id) + "_";
    for (const auto& entry : fs::directory_iterator(bin))
        if (entry.path().filename().string().starts_with(prefix))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline void SetModified(const std::string& path, int64_t seconds)
{
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A file system that refuses, with "injected failure", the writes of files
// it opens from the `failWriteFrom`-th write on (1-based; 0: never), or only
// the write numbered `failWriteOnly`, the rename numbered `failRename`, or the
// flush of the whole file system.
class CFailingFileSystem : public CPosixFileSystem {
public:
    int failWriteFrom = 0;
    int failWriteOnly = 0;
    int failRename = 0;
    bool failFlush = false;
    std::atomic<int> writes{0}; // the thumbnails are written on a thread of their own
    std::atomic<int> renames{0};

    std::unique_ptr<IFileHandle> OpenFile(const std::string& path, FileOpen how) override
    {
        std::unique_ptr<IFileHandle> file = CPosixFileSystem::OpenFile(path, how);
        if (!file || how == FileOpen::Read || how == FileOpen::ReadNoLink)
            return file;
        return std::make_unique<CHandle>(std::move(file), *this);
    }
    Renamed Rename(const std::string& from, const std::string& to) override
    {
        if (++renames == failRename) {
            SetLastError("injected failure");
            return Renamed::Failed;
        }
        return CPosixFileSystem::Rename(from, to);
    }
    bool FlushFileSystemOf(const std::string& path) override
    {
        if (failFlush) {
            SetLastError("injected failure");
            return false;
        }
        return CPosixFileSystem::FlushFileSystemOf(path);
    }
    bool WriteFileAtomic(const std::string& path, std::string_view bytes) override
    {
        if (Refuse())
            return false;
        return CPosixFileSystem::WriteFileAtomic(path, bytes);
    }
    bool WriteFileAtomicPieces(const std::string& path, const std::function<bool(const PieceWriter&)>& produce) override
    {
        if (Refuse())
            return false;
        return CPosixFileSystem::WriteFileAtomicPieces(path, produce);
    }

    bool Refuse()
    {
        const int write = ++writes;
        if ((failWriteFrom > 0 && write >= failWriteFrom) || write == failWriteOnly) {
            SetLastError("injected failure");
            return true;
        }
        return false;
    }

private:
    class CHandle : public IFileHandle {
    public:
        CHandle(std::unique_ptr<IFileHandle> file, CFailingFileSystem& owner) : m_file(std::move(file)), m_owner(owner) {}
        bool Inspect(FileInfo& info) override { return m_file->Inspect(info); }
        bool Read(void* buffer, size_t size, size_t& got) override { return m_file->Read(buffer, size, got); }
        bool ReadAt(void* buffer, size_t size, int64_t offset, size_t& got) override
        {
            return m_file->ReadAt(buffer, size, offset, got);
        }
        bool Write(const void* bytes, size_t size) override { return !m_owner.Refuse() && m_file->Write(bytes, size); }
        bool SetModifiedTime(FileTime time) override { return m_file->SetModifiedTime(time); }
        bool Flush() override { return m_file->Flush(); }
        bool FlushData() override { return m_file->FlushData(); }
        bool Close() override { return m_file->Close(); }

    private:
        std::unique_ptr<IFileHandle> m_file;
        CFailingFileSystem& m_owner;
    };
};

// Progress that cancels once `notes` notes have been started.
class CCancelAfter : public IExchangeProgress {
public:
    explicit CCancelAfter(int notes) : m_left(notes) {}
    void OnNote(const std::string& title, int64_t, int64_t) override
    {
        if (title != m_last)
            --m_left;
        m_last = title;
        titles.push_back(title);
    }
    bool Cancelled() override { return m_left < 0; }
    std::vector<std::string> titles;

private:
    int m_left;
    std::string m_last;
};

} // namespace exchange_test
