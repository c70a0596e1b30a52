#include "store/StoreWatcher.h"

#include "platform/StampingFileSystem.h"
#include "store/ConflictCopies.h"
#include "store/NoteDatabase.h"

namespace {

bool EndsWith(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

CStoreWatcher::CStoreWatcher(CStampingFileSystem& fs) : m_fs(fs) {}

CStoreWatcher::Files::Files(const std::string& storageFolder, const std::string& alarmFileName)
    : database(JoinPath(storageFolder, std::string(CNoteDatabase::kAppName) + ".db")),
      settings(JoinPath(storageFolder, std::string(CNoteDatabase::kAppName) + ".ini")),
      alarms(JoinPath(storageFolder, alarmFileName)), html(JoinPath(storageFolder, "html"))
{
}

void CStoreWatcher::Prepare(const std::string& storageFolder, const std::string& alarmFileName)
{
    Stop();
    if (storageFolder != m_storageFolder)
        m_fs.ForgetAll();
    m_storageFolder = storageFolder;
    m_alarmFileName = alarmFileName;
    m_files = Files(storageFolder, alarmFileName);
    m_fs.Follow([this](const std::string& path) { return IsStoreFile(path) || IsPage(path); },
                [this](const std::string& path) { return IsStoreFile(path); });
}

bool CStoreWatcher::Start()
{
    m_watch.Clear();
    if (m_storageFolder.empty())
        return false;
    const bool watching = m_watch.Add(m_storageFolder) && m_watch.Add(m_files.html);
    // Whatever changed since the store was read shows at the first Poll.
    m_pending = {m_files.database, m_files.settings, m_files.alarms};
    return watching;
}

void CStoreWatcher::Stop()
{
    m_watch.Clear();
    m_pending.clear();
    m_conflicts.clear();
    m_pollsWaiting = 0;
}

bool CStoreWatcher::IsStoreFile(const std::string& path) const
{
    return path == m_files.database || path == m_files.settings || path == m_files.alarms;
}

bool CStoreWatcher::IsPage(const std::string& path) const
{
    return path.size() > m_files.html.size() + 1 && path.compare(0, m_files.html.size(), m_files.html) == 0 &&
           path[m_files.html.size()] == '/' && path.find('/', m_files.html.size() + 1) == std::string::npos &&
           EndsWith(path, ".htm");
}

StoreChanges CStoreWatcher::Poll()
{
    const CFolderWatch::Changes seen = m_watch.Take();
    for (const std::string& path : seen.paths) {
        // A page's conflict copy ends in ".htm" too: it is no page of a note.
        if (IsConflictCopyPath(m_storageFolder, m_alarmFileName, path))
            m_conflicts.insert(path);
        else if (IsStoreFile(path) || IsPage(path))
            m_pending.insert(path);
    }
    if (seen.overflowed) {
        // Events were lost: the store files and every page this process
        // knows are compared again, and the conflict copies looked for.
        m_pending.insert({m_files.database, m_files.settings, m_files.alarms});
        for (const std::string& path : m_fs.KnownPaths())
            if (IsPage(path))
                m_pending.insert(path);
        for (const CConflictCopy& copy : FindConflictCopies(m_fs, m_storageFolder, m_alarmFileName))
            m_conflicts.insert(copy.path);
    }
    if (m_pending.empty() && m_conflicts.empty())
        return {};
    // A file being written arrives in several events: wait until they stop.
    if ((!seen.paths.empty() || seen.overflowed) && ++m_pollsWaiting < kMaxPollsWaiting)
        return {};
    m_pollsWaiting = 0;

    StoreChanges changes;
    for (const std::string& path : m_pending) {
        FileStamp now;
        FileInfo info;
        // Missing, or being replaced (the next event tells), or no file at all.
        if (!m_fs.Stat(path, now) || !m_fs.Inspect(path, info) || info.kind != FileKind::File)
            continue;
        const std::optional<FileStamp> known = m_fs.KnownStamp(path);
        if (known && *known == now)
            continue; // as this process left it
        // Its times touched, or the same bytes written again (synchronising
        // tools do both): nothing to show.
        if (known && m_fs.ContentAsKnown(path))
            continue;
        if (path == m_files.database)
            changes.database = true;
        else if (path == m_files.settings)
            changes.settings = true;
        else if (path == m_files.alarms)
            changes.alarms = true;
        else
            changes.pages.push_back(path);
    }
    m_pending.clear();
    // The copies that are still there, as files (FindConflictCopies has the last word on each).
    for (const std::string& path : m_conflicts) {
        FileInfo info;
        if (m_fs.Inspect(path, info) && info.kind == FileKind::File)
            changes.conflictCopies.push_back(path);
    }
    m_conflicts.clear();
    return changes;
}
