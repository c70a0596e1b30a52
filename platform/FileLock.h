#pragma once
#include <string>

// An exclusive lock (flock) on one file, held from TryLock until Release or
// the end of the object, and by the system until the process ends, however
// it ends: a file whose lock can be taken belongs to no running holder.
class CFileLock {
public:
    enum class Result {
        Taken,         // held now, on the file `path` names
        HeldElsewhere, // another open of the file holds it (another process, or this one)
        Missing,       // nothing at `path`, or it went while the lock was taken
        Failed,        // it could not be opened (a symbolic link is refused) or locked
    };

    CFileLock() = default;
    ~CFileLock() { Release(); }
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Takes the lock of the existing file at `path` without waiting.
    Result TryLock(const std::string& path);
    // Gives it up; harmless when it is not held.
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
