#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IFileHandle;
class IFileSystem;

// Where the bytes of one archive entry go while the entry is checked:
// nowhere; a new file in the staging folder; or, for an entry that may equal
// the file already in the store, nowhere as long as the bytes match that
// file, and from the first difference on a staged file that starts with the
// matching part copied from the store's file. Unchanged files are thus
// neither written nor replaced.
class CEntryOutput {
public:
    // Files are reached through `fs`, which tells why a write failed; it must outlive this.
    explicit CEntryOutput(IFileSystem& fs);
    ~CEntryOutput();
    CEntryOutput(const CEntryOutput&) = delete;
    CEntryOutput& operator=(const CEntryOutput&) = delete;

    // Writes every byte to a new file at `stagedPath`; false when it cannot be made.
    bool Stage(const std::string& stagedPath);
    // Compares with the regular file at `existingPath` first; false when it cannot be read.
    bool CompareWith(const std::string& existingPath, const std::string& stagedPath);
    // False when bytes could not be written (the file system's LastError() tells why).
    bool Write(const unsigned char* p, size_t n);
    // Closes the staged file with modification time `mtime`; false on a write error.
    bool Finish(int64_t mtime);

    // Every byte matched the existing file, which has no more bytes than the entry.
    bool Unchanged() const { return m_existing && m_matched == m_existingSize; }
    // A staged file was needed and could not be made; the entry is not written.
    bool StageFailed() const { return m_stageFailed; }

private:
    bool SwitchToStaging();

    IFileSystem& m_fs;
    std::unique_ptr<IFileHandle> m_staged;
    std::unique_ptr<IFileHandle> m_existing;
    int64_t m_existingSize = 0;
    int64_t m_matched = 0;
    bool m_stageFailed = false;
    std::string m_stagedPath;
    std::vector<unsigned char> m_buffer;
};
