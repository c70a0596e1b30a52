/*
 * Wraps another file system: operations are passed through, and for followed paths the stamp, and
 * the hash of the bytes where they are known, go into two maps under one mutex. Stamp records a
 * stamp and drops the hash; Wrote and Read then add a hash when one was computed during the
 * operation. For reads the stamp is taken before the bytes are read, so a change made during the
 * read shows as a change. ContentAsKnown compares a fresh hash with the stored one to accept a
 * changed stamp.
 */
#include "platform/StampingFileSystem.h"

#include "platform/ContentHash.h"

void CStampingFileSystem::Follow(std::function<bool(const std::string&)> followWrites,
                                 std::function<bool(const std::string&)> followReads)
{
    std::lock_guard lock(m_mutex);
    m_followWrites = std::move(followWrites);
    m_followReads = std::move(followReads);
}

bool CStampingFileSystem::Followed(const std::string& path, bool reading) const
{
    std::lock_guard lock(m_mutex);
    const auto& follow = reading ? m_followReads : m_followWrites;
    // The filter runs with the mutex held, so it must not call back into this object.
    return follow && follow(path);
}

std::optional<FileStamp> CStampingFileSystem::KnownStamp(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_stamps.find(path);
    if (found == m_stamps.end())
        return std::nullopt;
    return found->second;
}

FileStamp CStampingFileSystem::Stamp(const std::string& path)
{
    FileStamp stamp;
    // A path that cannot be stat'ed is recorded as FileStamp{}, the stamp of a missing file.
    if (!m_inner.Stat(path, stamp))
        stamp = FileStamp{};
    std::lock_guard lock(m_mutex);
    m_stamps[path] = stamp;
    // The bytes at the new stamp are not yet known; a caller that knows them records the hash
    // afterwards.
    m_hashes.erase(path);
    return stamp;
}

FileStamp CStampingFileSystem::Remember(const std::string& path)
{
    const FileStamp stamp = Stamp(path);
    CContentHash hash;
    // Skipped when the stamp's size is negative; if the read fails, the stamp stays known with no
    // hash.
    if (stamp.size >= 0 && m_inner.ReadFilePieces(path, [&hash](std::string_view piece) { hash.Add(piece); })) {
        // Read after the stamp: a change meanwhile shows as one, and its bytes are the ones known.
        std::lock_guard lock(m_mutex);
        m_hashes[path] = hash.Value();
    }
    return stamp;
}

bool CStampingFileSystem::ContentAsKnown(const std::string& path)
{
    std::optional<uint64_t> known;
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_hashes.find(path); found != m_hashes.end())
            known = found->second;
    }
    FileStamp stamp;
    // The stamp is taken before the bytes are hashed, so a change made while hashing cannot hide
    // behind a newer stamp; a missing file or no known hash gives false.
    if (!known || !m_inner.Stat(path, stamp))
        return false;
    CContentHash hash;
    if (!m_inner.ReadFilePieces(path, [&hash](std::string_view piece) { hash.Add(piece); }) ||
        hash.Value() != *known)
        return false;
    std::lock_guard lock(m_mutex);
    // Only the stamp is updated; the stored hash already matches.
    m_stamps[path] = stamp;
    return true;
}

std::vector<std::string> CStampingFileSystem::KnownPaths() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> paths;
    paths.reserve(m_stamps.size());
    // Copied under the lock; the order is the unordered map's, so unspecified.
    for (const auto& [path, stamp] : m_stamps)
        paths.push_back(path);
    return paths;
}

void CStampingFileSystem::ForgetAll()
{
    std::lock_guard lock(m_mutex);
    m_stamps.clear();
    m_hashes.clear();
}

bool CStampingFileSystem::Wrote(bool ok, const std::string& path, std::optional<uint64_t> hash)
{
    // After a failed write the file is as it was, and whatever stamp is
    // remembered for it still holds.
    if (ok && Followed(path, false)) {
        (void)Stamp(path);
        // Stamp dropped any older hash, so only a write whose bytes were hashed leaves one known.
        if (hash) {
            std::lock_guard lock(m_mutex);
            m_hashes[path] = *hash;
        }
    }
    return ok;
}

void CStampingFileSystem::BeforeRead(const std::string& path)
{
    // Taken before the read: a change made while it reads shows as a
    // change, never the other way round.
    if (Followed(path, true))
        (void)Stamp(path);
}

void CStampingFileSystem::Read(const std::string& path, uint64_t hash)
{
    if (!Followed(path, true))
        return;
    std::lock_guard lock(m_mutex);
    // BeforeRead already stored the stamp from before the read; the hash joins it only after a
    // whole successful read.
    m_hashes[path] = hash;
}

bool CStampingFileSystem::ReadFile(const std::string& path, std::string& bytes)
{
    BeforeRead(path);
    // On failure the stamp from BeforeRead stays, with no hash.
    if (!m_inner.ReadFile(path, bytes))
        return false;
    Read(path, ContentHashOf(bytes));
    return true;
}

bool CStampingFileSystem::ReadFilePieces(const std::string& path, const std::function<void(std::string_view)>& sink)
{
    BeforeRead(path);
    CContentHash hash;
    if (!m_inner.ReadFilePieces(path, [&](std::string_view piece) {
            hash.Add(piece);
            sink(piece);
        }))
        return false;
    Read(path, hash.Value());
    return true;
}

bool CStampingFileSystem::WriteFileAtomic(const std::string& path, std::string_view bytes)
{
    const bool ok = m_inner.WriteFileAtomic(path, bytes);
    return Wrote(ok, path, ok ? std::optional<uint64_t>(ContentHashOf(bytes)) : std::nullopt);
}

bool CStampingFileSystem::WriteFileAtomicPieces(const std::string& path,
                                                const std::function<bool(const PieceWriter&)>& produce)
{
    CContentHash hash;
    const bool ok = m_inner.WriteFileAtomicPieces(path, [&](const PieceWriter& write) {
        hash = CContentHash(); // each call makes the file from its start
        return produce([&](std::string_view piece) {
            hash.Add(piece);
            return write(piece);
        });
    });
    return Wrote(ok, path, ok ? std::optional<uint64_t>(hash.Value()) : std::nullopt);
}

bool CStampingFileSystem::CreateNewFile(const std::string& path, std::string_view bytes)
{
    const bool ok = m_inner.CreateNewFile(path, bytes);
    return Wrote(ok, path, ok ? std::optional<uint64_t>(ContentHashOf(bytes)) : std::nullopt);
}

bool CStampingFileSystem::CopyFile(const std::string& from, const std::string& to)
{
    // A copy's bytes are not hashed here, so the target's hash becomes unknown.
    return Wrote(m_inner.CopyFile(from, to), to);
}

bool CStampingFileSystem::CopyFileNew(const std::string& from, const std::string& to)
{
    return Wrote(m_inner.CopyFileNew(from, to), to);
}

bool CStampingFileSystem::RemoveFile(const std::string& path)
{
    return Wrote(m_inner.RemoveFile(path), path);
}

std::unique_ptr<IFileHandle> CStampingFileSystem::OpenFile(const std::string& path, FileOpen how)
{
    // Files written through a handle are archives and staged copies, never
    // the store's own files, which are replaced whole.
    if (how == FileOpen::Read || how == FileOpen::ReadNoLink)
        BeforeRead(path);
    return m_inner.OpenFile(path, how);
}

IFileSystem::Renamed CStampingFileSystem::Rename(const std::string& from, const std::string& to)
{
    const Renamed result = m_inner.Rename(from, to);
    if (result == Renamed::Done) {
        // The source, now missing, is recorded as FileStamp{} when followed.
        Wrote(true, from);
        Wrote(true, to);
    }
    return result;
}

bool CStampingFileSystem::SetModifiedTime(const std::string& path, FileTime time)
{
    // The bytes stay what they were.
    std::optional<uint64_t> hash;
    {
        // Stamp would drop the hash, so the one known before is read first and passed back in.
        std::lock_guard lock(m_mutex);
        if (const auto found = m_hashes.find(path); found != m_hashes.end())
            hash = found->second;
    }
    return Wrote(m_inner.SetModifiedTime(path, time), path, hash);
}

bool CStampingFileSystem::RemoveTree(const std::string& path)
{
    // Only `path` itself is restamped; entries under it keep their stamps.
    return Wrote(m_inner.RemoveTree(path), path);
}
