#include "backup/EntryOutput.h"

#include <algorithm>
#include <cstring>

#include "platform/FileSystem.h"

CEntryOutput::CEntryOutput(IFileSystem& fs) : m_fs(fs) {}

CEntryOutput::~CEntryOutput() = default;

bool CEntryOutput::Stage(const std::string& stagedPath)
{
    m_stagedPath = stagedPath;
    m_staged = m_fs.OpenFile(stagedPath, FileOpen::WriteNoLink);
    m_stageFailed = !m_staged;
    return m_staged != nullptr;
}

bool CEntryOutput::CompareWith(const std::string& existingPath, const std::string& stagedPath)
{
    m_stagedPath = stagedPath;
    m_existing = m_fs.OpenFile(existingPath, FileOpen::ReadNoLink);
    FileInfo info;
    if (!m_existing || !m_existing->Inspect(info) || info.kind != FileKind::File) {
        m_existing.reset();
        return false;
    }
    m_existingSize = info.size;
    return true;
}

bool CEntryOutput::Write(const unsigned char* p, size_t n)
{
    if (m_existing) {
        m_buffer.resize(n);
        size_t got = 0;
        if (m_existing->ReadAt(m_buffer.data(), n, m_matched, got) && got == n &&
            std::memcmp(m_buffer.data(), p, n) == 0) {
            m_matched += static_cast<int64_t>(n);
            return true;
        }
        if (!SwitchToStaging())
            return false;
    }
    return !m_staged || m_staged->Write(p, n);
}

// From the first difference on the entry is staged: the matching part is
// copied from the existing file first. False on a write error; a staged
// file that cannot be made leaves StageFailed() and discards the rest.
bool CEntryOutput::SwitchToStaging()
{
    std::unique_ptr<IFileHandle> existing = std::move(m_existing);
    bool ok = true;
    if (Stage(m_stagedPath)) {
        m_buffer.resize(1 << 18);
        for (int64_t copied = 0; ok && copied < m_matched;) {
            size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(m_buffer.size()), m_matched - copied));
            size_t got = 0;
            ok = existing->ReadAt(m_buffer.data(), want, copied, got) && got == want &&
                 m_staged->Write(m_buffer.data(), got);
            copied += static_cast<int64_t>(got);
        }
    }
    return ok;
}

bool CEntryOutput::Finish(int64_t mtime)
{
    if (m_existing && m_matched != m_existingSize && !SwitchToStaging())
        return false; // the existing file is longer: the entry is staged whole
    if (!m_staged)
        return true;
    (void)m_staged->SetModifiedTime({mtime, 0});
    std::unique_ptr<IFileHandle> staged = std::move(m_staged);
    return staged->Close();
}
