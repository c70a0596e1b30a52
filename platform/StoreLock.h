#pragma once
#include <cstdint>
#include <string>

// One writer at a time for a storage folder: an exclusive lock (flock) on
// the lock file in it, held from a process's first read of what it changes
// to its last write. The holder writes its process id and program name into
// the file, so that a process that cannot get the lock can say who has it.
// Readers take no lock: every store file is replaced atomically.
class CStoreLock {
public:
    static constexpr const char* kFileName = "Quillnote.lock";

    CStoreLock() = default;
    ~CStoreLock() { Release(); }
    CStoreLock(const CStoreLock&) = delete;
    CStoreLock& operator=(const CStoreLock&) = delete;

    // Takes the lock of `folder` (made, with its parents, when missing) for
    // `program`, waiting up to `waitMilliseconds` while another process holds
    // it. False, with LastFailure() and Holder() set, when it is held
    // elsewhere all that time or the lock file cannot be opened (a symbolic
    // link is refused). Taking it again for the same folder is a no-op.
    [[nodiscard]] bool Acquire(const std::string& folder, const std::string& program, int waitMilliseconds);
    // Gives the lock up; harmless when it is not held.
    void Release();
    bool Held() const { return m_fd >= 0; }
    const std::string& Folder() const { return m_folder; }
    // Whether a CStoreLock of this process holds the lock of `folder`,
    // whatever path named it.
    static bool HeldInThisProcess(const std::string& folder);

    // After a failed Acquire: the holder as its lock file names it,
    // "quillnote-cli (process 123)", or empty when it could not be told.
    const std::string& Holder() const { return m_holder; }
    // After a failed Acquire: the program name the holder wrote, or empty.
    const std::string& HolderProgram() const { return m_holderProgram; }
    // Why the last Acquire failed.
    const std::string& LastFailure() const { return m_lastFailure; }

private:
    void ReadHolder(int fd);

    int m_fd = -1;
    uint64_t m_device = 0, m_inode = 0; // of the lock file held
    std::string m_folder;
    std::string m_holder;
    std::string m_holderProgram;
    std::string m_lastFailure;
};
