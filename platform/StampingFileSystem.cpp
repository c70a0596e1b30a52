#include "platform/StampingFileSystem.h"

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

FileStamp CStampingFileSystem::Remember(const std::string& path)
{
    FileStamp stamp;
    if (!m_inner.Stat(path, stamp))
        stamp = FileStamp{};
    std::lock_guard lock(m_mutex);
    m_stamps[path] = stamp;
    return stamp;
}

std::vector<std::string> CStampingFileSystem::KnownPaths() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> paths;
    paths.reserve(m_stamps.size());
    for (const auto& [path, stamp] : m_stamps)
        paths.push_back(path);
    return paths;
}

void CStampingFileSystem::ForgetAll()
{
    std::lock_guard lock(m_mutex);
    m_stamps.clear();
}

bool CStampingFileSystem::Wrote(bool ok, const std::string& path)
{
    // After a failed write the file is as it was, and whatever stamp is
    // remembered for it still holds.
    if (ok && Followed(path, false))
        (void)Remember(path);
    return ok;
}

void CStampingFileSystem::BeforeRead(const std::string& path)
{
    // Taken before the read: a change made while it reads shows as a
    // change, never the other way round.
    if (Followed(path, true))
        (void)Remember(path);
}

bool CStampingFileSystem::ReadFile(const std::string& path, std::string& bytes)
{
    BeforeRead(path);
    return m_inner.ReadFile(path, bytes);
}

bool CStampingFileSystem::ReadFilePieces(const std::string& path, const std::function<void(std::string_view)>& sink)
{
    BeforeRead(path);
    return m_inner.ReadFilePieces(path, sink);
}

bool CStampingFileSystem::WriteFileAtomic(const std::string& path, std::string_view bytes)
{
    return Wrote(m_inner.WriteFileAtomic(path, bytes), path);
}

bool CStampingFileSystem::WriteFileAtomicPieces(const std::string& path,
                                                const std::function<bool(const PieceWriter&)>& produce)
{
    return Wrote(m_inner.WriteFileAtomicPieces(path, produce), path);
}

bool CStampingFileSystem::CreateNewFile(const std::string& path, std::string_view bytes)
{
    return Wrote(m_inner.CreateNewFile(path, bytes), path);
}

bool CStampingFileSystem::CopyFile(const std::string& from, const std::string& to)
{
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
        Wrote(true, from);
        Wrote(true, to);
    }
    return result;
}

bool CStampingFileSystem::SetModifiedTime(const std::string& path, FileTime time)
{
    return Wrote(m_inner.SetModifiedTime(path, time), path);
}

bool CStampingFileSystem::RemoveTree(const std::string& path)
{
    return Wrote(m_inner.RemoveTree(path), path);
}
