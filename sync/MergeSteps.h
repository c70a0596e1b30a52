#pragma once
// The merge's own parts, shared by ConflictMerge.cpp (the store's files) and
// PageConflicts.cpp (the pages). Not for other folders.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "reminders/Int64Map.h"
#include "store/AlarmRecord.h"
#include "store/NoteDatabase.h"
#include "sync/ConflictMerge.h"

namespace merge_detail {

enum class Side { Ours, Theirs };

// The fields the database file keeps but the tags, the same in both versions.
inline bool SameFieldsButTags(const CNoteRecord& a, const CNoteRecord& b)
{
    return a.m_modified == b.m_modified && a.m_deleted == b.m_deleted && a.m_height == b.m_height &&
           a.m_collapsed == b.m_collapsed && a.m_reserved == b.m_reserved && a.m_editable == b.m_editable &&
           a.m_priority == b.m_priority && a.m_hasAlarm == b.m_hasAlarm && a.m_title == b.m_title &&
           a.m_fileName == b.m_fileName;
}

// The fields the database file keeps, the same in both versions.
inline bool SameStored(const CNoteRecord& a, const CNoteRecord& b)
{
    return a.m_tagIds == b.m_tagIds && SameFieldsButTags(a, b);
}

// A record's copy, for a list it is put into.
inline std::unique_ptr<CNoteRecord> CopyOf(const CNoteRecord& note)
{
    auto copy = std::make_unique<CNoteRecord>(note);
    copy->m_alarm = nullptr;
    copy->m_alarmActive = 0;
    copy->m_searchHit = 0;
    return copy;
}

// A page changed on both sides, as the merge settles it.
struct CPagePlan {
    const CConflictCopy* copy = nullptr;
    const CConflictCopy* text = nullptr; // the copy of its text, when there is one
    std::string current, theirs;         // the page in place, and the copy
    bool identical = false;              // nothing to settle: the copy is only moved
    bool fillsGap = false;               // the page itself is gone: the copy takes its place
    bool swap = false;                   // the copy is the winner's page: it goes in place
    NoteId newId = 0;                    // the note made of the other page
    bool newPage = true;                 // its page is still to be written (not there from before)
    bool newRecord = true;               // its record is still to be added
    std::string loserPage;               // its page, links renumbered
    std::unique_ptr<CNoteRecord> record; // its record, until it joins the store
};


} // namespace merge_detail

class CConflictMerge::CMerge {
    using Side = merge_detail::Side;
    using CPagePlan = merge_detail::CPagePlan;
public:
    CMerge(IFileSystem& fs, IClock& clock, std::string storageFolder, std::vector<CConflictCopy> copies)
        : m_fs(fs), m_clock(clock), m_storageFolder(std::move(storageFolder)), m_copies(std::move(copies))
    {
    }

    bool Read(IMergeProgress* progress);
    CMergeReport Apply(CNoteDatabase& db, CAlarmList& alarms);

private:
    struct CReadCopy {
        const CConflictCopy* copy = nullptr;
        const CConflictCopy* settings = nullptr; // the settings copy read with a database copy
        std::unique_ptr<CNoteDatabase> store;    // its notes (none for a settings copy alone), tags and tabs
    };

    bool Fail(const CConflictCopy& copy, const std::string& why)
    {
        m_report.failures.push_back(copy.path + ": " + why);
        return false;
    }
    bool ReadStoreCopy(CReadCopy& read, const std::string& databasePath, const std::string& settingsPath);
    bool ReadAlarmCopy(const CConflictCopy& copy, std::vector<std::unique_ptr<CAlarmRecord>>& records);
    std::unordered_map<int32_t, int32_t> MergeTags(const CNoteDatabase& theirs);
    void MergeTabs(const CNoteDatabase& theirs, const std::unordered_map<int32_t, int32_t>& tagIds);
    void MergeNotes(const CNoteDatabase& theirs, const std::unordered_map<int32_t, int32_t>& tagIds);
    void MergeAlarms(std::vector<std::unique_ptr<CAlarmRecord>> records);
    bool PlanPage(CPagePlan& plan, const std::vector<const CConflictCopy*>& texts);
    Side SideOf(const CConflictCopy& page) const;
    bool WriteNewNoteFiles(const CPagePlan& plan);
    bool WriteStore();
    void PutWinnerPages(const std::vector<CPagePlan>& plans);
    void MoveAway(const CConflictCopy& copy);

    IFileSystem& m_fs;
    IClock& m_clock;
    const std::string m_storageFolder;
    const std::vector<CConflictCopy> m_copies;
    CMergeReport m_report;
    CNoteDatabase* m_dbp = nullptr;   // while Apply runs
    CAlarmList* m_alarmsp = nullptr;  // while Apply runs
    CNoteDatabase& Db() { return *m_dbp; }
    // What Read read.
    bool m_read = false;
    std::vector<const CConflictCopy*> m_pages, m_texts;
    std::vector<CReadCopy> m_stores;
    std::vector<std::pair<const CConflictCopy*, std::vector<std::unique_ptr<CAlarmRecord>>>> m_alarmCopies;
    // The store's notes by NoteId (none is INT64_MIN, the map's empty mark).
    CInt64Map<const CNoteRecord*, INT64_MIN> m_index;
    const CNoteRecord* Indexed(NoteId id) const
    {
        const CNoteRecord* const* found = m_index.Find(id);
        return found ? *found : nullptr;
    }
    std::unordered_map<NoteId, Side> m_winner;              // which side's version of a note won
    std::unordered_set<NoteId> m_pageConflicts;             // notes whose page has a copy
    std::unordered_map<NoteId, CNoteRecord> m_loser;        // their losing version, in this store's tag ids
    std::vector<const CConflictCopy*> m_databaseCopies;     // merged, for telling which side a page is
    std::optional<int64_t> m_lastCheck;                     // a copy's later reminder check
    bool m_notesChanged = false, m_tagsChanged = false, m_tabsChanged = false, m_alarmsChanged = false;
    std::vector<const CConflictCopy*> m_taken; // copies merged, to move away once written
};
