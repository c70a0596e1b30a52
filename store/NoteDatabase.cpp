/*
 * Keeps the store's note records in memory and the operations on them that touch no file
 * themselves except through the tag and tab writes: record allocation from slot pools, lookups,
 * sorting for the tab views, field setters, taking in another copy's records, and the status pane
 * counts. Records are owned by m_notes as unique_ptr in database order, deleted ones included,
 * while m_sortedNotes is only a scratch list of pointers that GetSortedNotes refills. AppendNote,
 * InsertNotes, ReplaceNoteFields and UnlinkNote keep m_totalCount and m_deletedCount in step with
 * the records they add, change or remove. Setters take const records and change them through
 * Mutable; the caller writes the database afterwards.
 */
#include "store/NoteDatabase.h"
#include "store/StoreUrl.h"

#include <algorithm>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/ScreenMetrics.h"
#include "platform/SlotPool.h"
#include "platform/StorageEnvironment.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"
#include "store/AlarmRecord.h"
#include "store/StoreObserver.h"

namespace {

// The services the constructor points at before SetServices replaces them; being namespace-scope
// objects they outlive every CNoteDatabase, so the pointers to them stay valid.
CFixedScreenMetrics g_defaultScreen;
CNoStatusPanes g_noStatus;
CSilentMessages g_silentMessages;
CNoAlarms g_noAlarms;

} // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define QN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QN_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef QN_ADDRESS_SANITIZER
// With this false, both operator new and operator delete below go straight to the global
// allocator.
constexpr bool kPoolRecords = false; // the sanitizer must see every record's memory on its own
#else
constexpr bool kPoolRecords = true;
#endif

CSlotPool& RecordPool()
{
    // Never destroyed: a record may outlive every other static object.
    static CSlotPool* pool = new CSlotPool(sizeof(CNoteRecord));
    return *pool;
}

CSlotPool& AlarmPool()
{
    static CSlotPool* pool = new CSlotPool(sizeof(CAlarmRecord));
    return *pool;
}

} // namespace

// In the pooled branch `size` is not used: the pool's slots are sizeof(CNoteRecord) bytes each.
void* CNoteRecord::operator new(size_t size)
{
    if (!kPoolRecords)
        return ::operator new(size);
    return RecordPool().Allocate();
}

void CNoteRecord::operator delete(void* record, size_t) noexcept
{
    if (!kPoolRecords)
        return ::operator delete(record); // the unsized form: every compiler has it
    RecordPool().Release(record);
}

void* CAlarmRecord::operator new(size_t size)
{
    if (!kPoolRecords)
        return ::operator new(size);
    return AlarmPool().Allocate();
}

void CAlarmRecord::operator delete(void* record, size_t) noexcept
{
    if (!kPoolRecords)
        return ::operator delete(record);
    AlarmPool().Release(record);
}

bool CNoteRecord::HasTag(int32_t tagId) const
{
    // Tag id 0 marks an empty slot (RemoveTagEverywhere writes 0 into slots), so 0 is never
    // reported as a tag the note has.
    return tagId != 0 && std::find(m_tagIds.begin(), m_tagIds.end(), tagId) != m_tagIds.end();
}

const char* SortOrderLabel(int order)
{
    static constexpr const char* kLabels[kSortOrderCount] = {
        "Insertion Sort Order",       "Priority",
        "Due Date",                   "Modification Time - Latest",
        "Modification Time - Oldest", "Creation Time - Latest",
        "Creation Time - Oldest"};
    // Any order outside 0..kSortOrderCount-1, such as -1, gets the empty label instead of reading
    // past the table.
    return order >= 0 && order < kSortOrderCount ? kLabels[order] : "";
}

CNoteDatabase::CNoteDatabase(const CStoreServices& services)
    : m_fs(&DefaultFileSystem()), m_clock(&DefaultClock()), m_storage(nullptr), m_screen(&g_defaultScreen),
      m_status(&g_noStatus), m_messages(&g_silentMessages), m_alarms(&g_noAlarms)
{
    // SetServices runs first so that every later step already uses the chosen services; Reset runs
    // after ApplySettingDefaults and sets the sidebar width to 200 whatever the defaults gave.
    SetServices(services);
    ApplySettingDefaults();
    Reset();
}

CNoteDatabase::~CNoteDatabase() = default;

void CNoteDatabase::SetServices(const CStoreServices& s)
{
    // m_ini is dropped along with the old file system, so no settings object made through the
    // previous one is kept.
    if (s.fileSystem)
        m_fs = s.fileSystem, m_ini.reset();
    if (s.clock)
        m_clock = s.clock;
    if (s.storage)
        m_storage = s.storage;
    if (s.screen)
        m_screen = s.screen;
    if (s.status)
        m_status = s.status;
    if (s.messages)
        m_messages = s.messages;
    if (s.alarms)
        m_alarms = s.alarms;
}

// Paths, LastFailure, the write refusal and RestorePending are left as they are; only the notes,
// tags, tabs, counters and load flags start over.
void CNoteDatabase::Reset()
{
    m_totalCount = 0;
    m_deletedCount = 0;
    m_tabNoteCount = 0;
    m_defaultPriority = 3;
    m_settings.SetSidebarWidth(200);
    m_sortedNotes.clear();
    m_awaitingAlarm.clear();
    m_notes.clear();
    m_tags.Clear();
    m_tabs.Clear();
    m_databaseUnread = false;
    m_start = StoreStart::DatabaseThere;
    m_settingsUnread = false;
}

const CNoteRecord* CNoteDatabase::FindNoteById(NoteId id) const
{
    for (const auto& note : m_notes)
        if (note->m_noteId == id)
            return note.get();
    return nullptr;
}

std::unique_ptr<CNoteRecord> CNoteDatabase::UnlinkNote(NoteId id)
{
    auto it = std::find_if(m_notes.begin(), m_notes.end(), [id](const auto& n) { return n->m_noteId == id; });
    if (it == m_notes.end())
        return nullptr;
    // m_deletedCount is decremented without checking m_deleted, so this is for a note in the bin,
    // as the purge hands it.
    std::unique_ptr<CNoteRecord> note = std::move(*it);
    m_notes.erase(it);
    std::erase(m_sortedNotes, note.get());
    --m_deletedCount;
    // Passing the current tab count repaints all three panes and leaves the tab count unchanged.
    ShowCounts(m_tabNoteCount);
    return note;
}

const CNoteRecord& CNoteDatabase::AppendNote(std::unique_ptr<CNoteRecord> note)
{
    if (note->m_deleted) {
        ++m_deletedCount;
    } else {
        // While the alarm file is still being read, a live note with a reminder is queued in
        // m_awaitingAlarm to be linked later; one without a reminder needs no link.
        if (!m_alarmsLoading)
            LinkAlarm(*note);
        else if (note->m_hasAlarm != 0)
            m_awaitingAlarm.push_back(note.get());
        ++m_totalCount;
    }
    m_notes.push_back(std::move(note));
    return *m_notes.back();
}

const CNoteRecord* CNoteDatabase::FindNoteByUrl(std::string_view url) const
{
    // Every note's URL is the html folder's, then its file name: the folder
    // part is matched once and only the file names are walked.
    const std::string folderUrl = NoteUrl("");
    // A URL outside the html folder, or shorter than its URL, matches no note; deleted notes never
    // match either.
    if (url.substr(0, folderUrl.size()) != folderUrl)
        return nullptr;
    const std::string_view encodedName = url.substr(folderUrl.size());
    for (const auto& note : m_notes)
        if (!note->m_deleted && IsFileUrlOf(encodedName, note->m_fileName))
            return note.get();
    return nullptr;
}

const std::vector<const CNoteRecord*>& CNoteDatabase::GetSortedNotes(int order)
{
    // Out-of-range orders, including Insertion Sort Order, return the live notes in database order
    // unsorted.
    m_sortedNotes.clear();
    m_sortedNotes.reserve(m_notes.size());
    for (auto& note : m_notes)
        if (!note->m_deleted)
            m_sortedNotes.push_back(note.get());
    if (order < SortPriority || order > SortCreatedOldest)
        return m_sortedNotes;
    // A stable sort by the same comparisons gives exactly the order of the
    // neighbour-swapping sort the program has always used: equal keys keep
    // their insertion order. The keys are copied out first, so that the sort
    // compares neighbouring memory instead of chasing every record.
    struct Keyed {
        int64_t key;
        int64_t then; // Due Date: the display time of an active reminder
        const CNoteRecord* note;
    };
    // The key buffer is reused across calls to save reallocations; the result is still
    // m_sortedNotes, which the next call overwrites.
    static thread_local std::vector<Keyed> keyed;
    keyed.clear();
    keyed.reserve(m_sortedNotes.size());
    for (const CNoteRecord* n : m_sortedNotes) {
        switch (order) {
        case SortPriority: keyed.push_back({n->m_priority, 0, n}); break;
        // Due Date puts active reminders first by display time, then every other note in insertion
        // order: notes A (no reminder), B (display 500), C (display 200) get keys (1,0), (0,500),
        // (0,200) and sort to C, B, A.
        case SortDueDate: {
            const bool active = n->m_alarmActive && n->m_alarm;
            keyed.push_back({active ? 0 : 1, active ? n->m_alarm->m_displayTime : 0, n});
            break;
        }
        case SortModifiedLatest:
        case SortModifiedOldest: keyed.push_back({n->m_modified, 0, n}); break;
        // The creation-time orders are keyed by NoteId.
        default: keyed.push_back({n->m_noteId, 0, n}); break;
        }
    }
    // The descending comparator ignores `then`, which is 0 for both orders it serves.
    if (order == SortModifiedLatest || order == SortCreatedLatest)
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
    else
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            return a.key < b.key || (a.key == b.key && a.then < b.then);
        });
    for (size_t i = 0; i < keyed.size(); ++i)
        m_sortedNotes[i] = keyed[i].note;
    return m_sortedNotes;
}

std::vector<const CNoteRecord*> CNoteDatabase::GetTabNotes(TabKind kind, const CTabRecord* tab,
                                                           std::optional<int> order)
{
    std::vector<const CNoteRecord*> out;
    switch (kind) {
    case TabKind::AllNotes:
        // The scratch list is copied into the returned vector, so this result survives later
        // calls.
        return GetSortedNotes(order.value_or(m_tabs.DefaultTabSort()));
    case TabKind::Search:
        for (const CNoteRecord* note : GetSortedNotes(order.value_or(m_tabs.SearchTabSort())))
            if (note->m_searchHit)
                out.push_back(note);
        return out;
    case TabKind::User:
        if (!tab)
            return out;
        // A note belongs to a user tab when it carries any of the tab's tag ids; HasTag ignores
        // the tab's empty slots.
        for (const CNoteRecord* note : GetSortedNotes(order.value_or(tab->m_sortOrder)))
            if (std::any_of(tab->m_tagIds.begin(), tab->m_tagIds.end(), [note](int32_t id) { return note->HasTag(id); }))
                out.push_back(note);
        return out;
    }
    return out;
}

void CNoteDatabase::SetNoteTitle(const CNoteRecord& note, std::string title)
{
    Mutable(note).m_title = std::move(title);
}

void CNoteDatabase::SetNotePriority(const CNoteRecord& note, uint8_t priority)
{
    Mutable(note).m_priority = priority;
}

void CNoteDatabase::SetNoteEditable(const CNoteRecord& note, bool editable)
{
    Mutable(note).m_editable = editable ? 1 : 0;
}

void CNoteDatabase::SetNoteCollapsed(const CNoteRecord& note, bool collapsed)
{
    Mutable(note).m_collapsed = collapsed ? 1 : 0;
}

void CNoteDatabase::SetNoteHeight(const CNoteRecord& note, uint32_t height)
{
    Mutable(note).m_height = height;
}

void CNoteDatabase::SetNoteTags(const CNoteRecord& note, const TagSlots& tags)
{
    Mutable(note).m_tagIds = tags;
}

void CNoteDatabase::TouchNote(const CNoteRecord& note)
{
    Mutable(note).m_modified = m_clock->Now();
}

void CNoteDatabase::ClearSearchHits()
{
    for (auto& note : m_notes)
        note->m_searchHit = 0;
}

void CNoteDatabase::MarkSearchHit(const CNoteRecord& note)
{
    Mutable(note).m_searchHit = 1;
}

void CNoteDatabase::SetNoteAlarm(const CNoteRecord& note, int32_t eventType, CAlarmRecord* alarm)
{
    CNoteRecord& n = Mutable(note);
    n.m_hasAlarm = eventType;
    // Without an alarm only the event type changes; the note keeps its previous alarm pointer and
    // active flag.
    if (alarm) {
        n.m_alarm = alarm;
        n.m_alarmActive = alarm->m_eventType != CAlarmRecord::EventNone && alarm->IsActive() ? 1 : 0;
    }
}

void CNoteDatabase::SetAlarmActive(const CNoteRecord& note, bool active)
{
    Mutable(note).m_alarmActive = active ? 1 : 0;
}

void CNoteDatabase::InsertNotes(size_t at, std::vector<std::unique_ptr<CNoteRecord>> notes)
{
    // An index past the end is clamped, so the notes are appended.
    at = std::min(at, m_notes.size());
    for (auto& note : notes) {
        if (note->m_deleted) {
            ++m_deletedCount;
        } else {
            // Unlike AppendNote, the link is made at once even while alarms are loading.
            LinkAlarm(*note);
            ++m_totalCount;
        }
    }
    m_notes.insert(m_notes.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(notes.begin()),
                   std::make_move_iterator(notes.end()));
}

void CNoteDatabase::ReplaceNoteFields(const CNoteRecord& note, const CNoteRecord& from)
{
    CNoteRecord& n = Mutable(note);
    if (n.m_deleted != from.m_deleted) {
        (from.m_deleted ? m_deletedCount : m_totalCount) += 1;
        (from.m_deleted ? m_totalCount : m_deletedCount) -= 1;
        if (from.m_deleted)
            std::erase(m_sortedNotes, &n);
    }
    n.m_title = from.m_title;
    n.m_height = from.m_height;
    n.m_deleted = from.m_deleted;
    n.m_collapsed = from.m_collapsed;
    n.m_modified = from.m_modified;
    n.m_reserved = from.m_reserved;
    n.m_tagIds = from.m_tagIds;
    n.m_editable = from.m_editable;
    n.m_priority = from.m_priority;
    n.m_hasAlarm = from.m_hasAlarm;
    // The old link is cleared first, so a note that is now deleted ends with no alarm pointer.
    n.m_alarm = nullptr;
    n.m_alarmActive = 0;
    if (!n.m_deleted)
        LinkAlarm(n);
}

bool CNoteDatabase::ReadCopy(const std::string& databasePath, const std::string& settingsPath)
{
    // A reason already given is kept; either way every write after this read is refused.
    if (m_writesRefused.empty())
        m_writesRefused = "not written, since it is another copy of the store, only read";
    Reset();
    m_settingsPath = settingsPath;
    m_databasePath = databasePath;
    m_ini.reset();
    // A false ReadSettings stops the read only when the settings file was there and unreadable; a
    // false from a failed write of defaults is passed over.
    if (!ReadSettings() && m_settingsUnread)
        return false;
    if (databasePath.empty())
        return true;
    FileInfo info;
    // Only a file known to be missing fails here; when Inspect itself fails, ReadDatabaseFile is
    // tried and reports its own failure.
    if (m_fs->Inspect(databasePath, info) && info.kind == FileKind::Missing) {
        m_lastFailure = databasePath + ": not there";
        return false;
    }
    return ReadDatabaseFile();
}

void CNoteDatabase::UnlinkAlarm(const CAlarmRecord& alarm)
{
    for (auto& note : m_notes) {
        if (note->m_alarm == &alarm) {
            note->m_alarm = nullptr;
            note->m_alarmActive = 0;
        }
    }
}

void CNoteDatabase::ShowCounts(int tabCount)
{
    char text[32];
    // %04d pads to four digits (7 shows as "0007"); 32 bytes holds the longest label with any
    // int32_t.
    std::snprintf(text, sizeof text, "total: %04d", m_totalCount);
    m_status->SetPaneText(1, text);
    if (tabCount >= 0) {
        std::snprintf(text, sizeof text, "tab: %04d", tabCount);
        m_status->SetPaneText(2, text);
        m_tabNoteCount = tabCount;
    }
    std::snprintf(text, sizeof text, "deleted: %04d", m_deletedCount);
    m_status->SetPaneText(3, text);
}

bool CNoteDatabase::RenameTag(std::string_view oldName, int32_t tagId, const std::string& newName)
{
    for (const CTagRecord& tag : m_tags) {
        // Both the id and the name, compared without regard to case, must match; when none does
        // nothing is written and the result is true.
        if (tag.m_id == tagId && EqualsNoCaseUtf8(tag.m_name, oldName)) {
            m_tags.Rename(tag, newName);
            return WriteTags();
        }
    }
    return true;
}

bool CNoteDatabase::RemoveTagEverywhere(int32_t tagId)
{
    // 0 is the empty-slot marker, so there is nothing to remove.
    if (tagId == 0)
        return true;
    bool ok = true;
    if (m_tabs.DropTag(tagId))
        ok = WriteTabs();
    bool notesChanged = false;
    for (auto& note : m_notes)
        for (int32_t& slot : note->m_tagIds)
            if (slot == tagId)
                slot = 0, notesChanged = true;
    // The database is written even when the tab write failed, and the result is false if either
    // failed.
    if (notesChanged)
        ok = WriteDatabase() && ok;
    return ok;
}

bool CNoteDatabase::DeleteTab(std::string_view name)
{
    const CTabRecord* target = m_tabs.Find(name);
    if (!target)
        return true;
    bool ok = true;
    // The name and slots are copied because RemoveTagEverywhere drops the tag from the tabs, which
    // can change this tab's own slots mid-loop.
    const std::string tabName = target->m_name;
    const TagSlots slots = target->m_tagIds;
    for (int32_t id : slots) {
        if (id == 0)
            continue;
        const CTagRecord* tag = m_tags.Find(id);
        // Only the first tag whose name equals the tab's name exactly is removed, from every note
        // and tab and from the tag list.
        if (tag && tag->m_name == tabName) {
            ok = RemoveTagEverywhere(id);
            m_tags.Take(id);
            ok = WriteTags() && ok;
            break;
        }
    }
    m_tabs.Remove(*target);
    return WriteTabs() && ok;
}

bool CNoteDatabase::Failed(const std::string& path)
{
    const std::string reason = m_fs->LastError();
    // An empty reason from the file system gives "<path>: failed".
    m_lastFailure = path + ": " + (reason.empty() ? "failed" : reason);
    return false;
}
