#pragma once
// Stand-ins for the services the store reaches the system through: they
// record what the store asked for, and can make the file system fail.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/ScreenMetrics.h"
#include "platform/UserMessages.h"
#include "store/AlarmRecord.h"
#include "store/NoteDatabase.h"
#include "store/StoreObserver.h"
#include "tests/support/TestUtil.h"

// Keeps the last text of each status pane.
class CRecordingPanes : public IStatusPanes {
public:
    void SetPaneText(int pane, const std::string& text) override { texts[pane] = text; }
    std::map<int, std::string> texts;
};

class CRecordingMessages : public IUserMessages {
public:
    struct Shown {
        std::string text, caption;
    };
    MsgResult ShowMessage(const std::string& text, const std::string& caption, MsgButtons, MsgIcon) override
    {
        shown.push_back({text, caption});
        return MsgResult::Ok;
    }
    std::vector<Shown> shown;
};

// Reminders the test puts in by hand; the first one of a NoteId is found.
class CFakeAlarms : public IAlarmStore {
public:
    void LoadAlarms(const std::string&) override {}
    CAlarmRecord* FindAlarm(NoteId id) override
    {
        for (auto& alarm : alarms)
            if (alarm->m_noteId == id)
                return alarm.get();
        return nullptr;
    }
    // A reminder with one pending due time at `displayTime` (active), or none (inactive).
    CAlarmRecord& Add(NoteId id, int64_t displayTime, bool active = true)
    {
        auto alarm = std::make_unique<CAlarmRecord>();
        alarm->m_noteId = id;
        alarm->m_eventType = CAlarmRecord::EventOneTime;
        alarm->m_displayTime = displayTime;
        if (active)
            alarm->m_dueTimes.push_back(displayTime);
        alarms.push_back(std::move(alarm));
        return *alarms.back();
    }
    std::vector<std::unique_ptr<CAlarmRecord>> alarms;
};

// The real file system, with a count of the writes to each path and the
// power to refuse writes: every one from the `failFrom`-th on (1-based, 0 =
// never), or only those to paths under `deniedFolder` (a read-only folder
// for a test that runs as root, where permissions stop nothing); and to
// refuse reads of `unreadableFile`, which stays there to be found. A refusal
// gives kInjected as its reason.
class CFaultyFileSystem : public CPosixFileSystem {
public:
    static constexpr const char* kInjected = "injected failure";

    bool ReadFile(const std::string& path, std::string& bytes) override
    {
        if (!unreadableFile.empty() && path == unreadableFile) {
            SetLastError(kInjected);
            return false;
        }
        return CPosixFileSystem::ReadFile(path, bytes);
    }

    bool WriteFileAtomic(const std::string& path, std::string_view bytes) override
    {
        ++writes[path];
        if (Refuse(path))
            return false;
        return CPosixFileSystem::WriteFileAtomic(path, bytes);
    }
    bool WriteFileAtomicPieces(const std::string& path, const std::function<bool(const PieceWriter&)>& produce) override
    {
        ++writes[path];
        if (Refuse(path))
            return false;
        return CPosixFileSystem::WriteFileAtomicPieces(path, produce);
    }
    bool CreateNewFile(const std::string& path, std::string_view bytes) override
    {
        ++writes[path];
        if (Refuse(path))
            return false;
        return CPosixFileSystem::CreateNewFile(path, bytes);
    }
    bool CopyFile(const std::string& from, const std::string& to) override
    {
        ++writes[to];
        if (Refuse(to))
            return false;
        return CPosixFileSystem::CopyFile(from, to);
    }
    bool CopyFileNew(const std::string& from, const std::string& to) override
    {
        ++writes[to];
        if (Refuse(to))
            return false;
        return CPosixFileSystem::CopyFileNew(from, to);
    }
    bool CreateFolder(const std::string& path) override
    {
        if (Denied(path)) {
            SetLastError(kInjected);
            return false;
        }
        return CPosixFileSystem::CreateFolder(path);
    }
    // With `readFailsAfterPieces` set, a piecewise read hands over that many
    // pieces and then fails, as a read error half-way through a file does.
    bool ReadFilePieces(const std::string& path, const std::function<void(std::string_view)>& sink) override
    {
        if (!unreadableFile.empty() && path == unreadableFile) {
            SetLastError(kInjected);
            return false;
        }
        if (readFailsAfterPieces < 0)
            return CPosixFileSystem::ReadFilePieces(path, sink);
        int handed = 0;
        bool stopped = false;
        const bool read = CPosixFileSystem::ReadFilePieces(path, [&](std::string_view piece) {
            if (handed++ < readFailsAfterPieces)
                sink(piece);
            else
                stopped = true;
        });
        if (!read)
            return false;
        if (stopped || handed > readFailsAfterPieces) {
            SetLastError(kInjected);
            return false;
        }
        return true;
    }
    bool ListFolder(const std::string& path, std::vector<std::string>& names) override
    {
        if (!unlistableFolder.empty() && path == unlistableFolder) {
            names.clear();
            SetLastError(kInjected);
            return false;
        }
        return CPosixFileSystem::ListFolder(path, names);
    }
    int WritesTo(const std::string& path) const
    {
        auto it = writes.find(path);
        return it == writes.end() ? 0 : it->second;
    }
    int TotalWrites() const
    {
        int n = 0;
        for (const auto& [path, count] : writes)
            n += count;
        return n;
    }

    int failFrom = 0;
    int readFailsAfterPieces = -1;
    std::string unreadableFile; // ReadFile and ReadFilePieces of exactly this path fail
    std::string deniedFolder;
    std::string unlistableFolder; // ListFolder of exactly this path fails
    std::map<std::string, int> writes;

private:
    bool Denied(const std::string& path) const
    {
        return !deniedFolder.empty() && path.compare(0, deniedFolder.size(), deniedFolder) == 0;
    }
    bool Refuse(const std::string& path)
    {
        ++m_seen;
        const bool refuse = Denied(path) || (failFrom > 0 && m_seen >= failFrom);
        if (refuse)
            SetLastError(kInjected);
        return refuse;
    }
    int m_seen = 0;
};

// A store in a fresh temporary folder with a fixed clock and recording
// services. `Load()` loads it from `folder` (the temporary folder by default).
struct CTestStore {
    static constexpr int64_t kNow = 1700000000;

    CTempDir dir;
    CFixedClock clock{kNow};
    CFaultyFileSystem fs;
    CFixedScreenMetrics screen{1280, 800};
    CRecordingPanes panes;
    CRecordingMessages messages;
    CFakeAlarms alarms;
    std::unique_ptr<CNoteDatabase> db;

    CTestStore() { Reopen(); }

    // A fresh database object over the same folder (what a new start sees).
    CNoteDatabase& Reopen()
    {
        CStoreServices s;
        s.fileSystem = &fs;
        s.clock = &clock;
        s.screen = &screen;
        s.status = &panes;
        s.messages = &messages;
        s.alarms = &alarms;
        db = std::make_unique<CNoteDatabase>(s);
        db->SetFixedStorageFolder(dir.Path());
        return *db;
    }
    bool Load() { return db->Load(); }
    // Copies a fixture folder's files into the store's folder.
    void UseFixture(std::string_view name) { CopyFixture(name, dir.Path()); }

    std::string DbPath() const { return dir / "Quillnote.db"; }
    std::string IniPath() const { return dir / "Quillnote.ini"; }
};

// A note record as a test builds it by hand.
inline std::unique_ptr<CNoteRecord> MakeNote(NoteId id, std::string title = "Note", uint8_t priority = 3,
                                             int64_t modified = 0, bool deleted = false)
{
    auto n = std::make_unique<CNoteRecord>();
    n->m_noteId = id;
    n->m_title = std::move(title);
    n->m_fileName = std::to_string(id) + ".htm";
    n->m_priority = priority;
    n->m_modified = modified ? modified : id;
    n->m_deleted = deleted;
    n->m_height = 100;
    n->m_editable = 1;
    return n;
}

// The note ids of a list of records, in order.
inline std::vector<NoteId> IdsOf(const std::vector<const CNoteRecord*>& notes)
{
    std::vector<NoteId> ids;
    for (const CNoteRecord* n : notes)
        ids.push_back(n->m_noteId);
    return ids;
}
