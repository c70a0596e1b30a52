// Taking the conflict copies of a synchronised store into the store: the
// database, the settings and the reminders (the pages: PageConflicts.cpp).
#include "sync/ConflictMerge.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "reminders/AlarmList.h"
#include "reminders/Int64Map.h"
#include "store/DeletedNotes.h"
#include "store/NoteDatabase.h"
#include "sync/MergeSteps.h"

using namespace merge_detail;

// Each copy is read into a separate CNoteDatabase built on the merge's file system and clock, with
// writes refused. read.copy must already be set, because Fail reports against it. A false result
// makes the caller skip this copy.
bool CConflictMerge::CMerge::ReadStoreCopy(CReadCopy& read, const std::string& databasePath, const std::string& settingsPath)
{
    CStoreServices services;
    services.fileSystem = &m_fs;
    services.clock = &m_clock;
    read.store = std::make_unique<CNoteDatabase>(services);
    read.store->RefuseWrites("not written, since it is a conflict copy, only read");
    read.store->UseFolder(m_storageFolder);
    if (read.store->ReadCopy(databasePath, settingsPath))
        return true;
    return Fail(*read.copy, read.store->LastFailure());
}

// A line that does not parse, or names note 0, is dropped without failing the copy. Only a failed
// read of the file fails it.
bool CConflictMerge::CMerge::ReadAlarmCopy(const CConflictCopy& copy, std::vector<std::unique_ptr<CAlarmRecord>>& records)
{
    std::string bytes;
    if (!m_fs.ReadFile(copy.path, bytes))
        return Fail(copy, m_fs.LastError());
    const std::string text = DecodeUtf16File(bytes);
    size_t start = 0;
    while (start < text.size()) {
        // When no newline is left, find returns npos and min clamps it to the text size, so a last
        // line with no newline is still read. The next start then goes past the end, which ends
        // the loop.
        size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = TrimWhite(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty())
            continue;
        std::unique_ptr<CAlarmRecord> record = ParseAlarmLine(line);
        if (record && record->m_noteId != 0)
            records.push_back(std::move(record));
    }
    return true;
}

// Matches tags by name, not by identifier, and returns a map from the copy's identifiers to ours.
// Example: their "Work" is 3 and ours is 5, so 3 maps to 5 and counts as renumbered. Their "Home"
// is 4 and we have no "Home": if 4 is free it keeps 4, otherwise it takes the next identifier.
std::unordered_map<int32_t, int32_t> CConflictMerge::CMerge::MergeTags(const CNoteDatabase& theirs)
{
    std::unordered_map<int32_t, int32_t> ids;
    CTagList& tags = Db().Tags();
    for (const CTagRecord& tag : theirs.Tags()) {
        const CTagRecord* same = nullptr;
        for (const CTagRecord& ours : tags)
            if (ours.m_name == tag.m_name) {
                same = &ours;
                break;
            }
        int32_t id = 0;
        if (same) {
            id = same->m_id;
        } else {
            // Identifiers below 1 are never reused, since 0 marks an empty slot.
            id = tag.m_id >= 1 && !tags.Find(tag.m_id) ? tag.m_id : tags.TakeNextId();
            tags.AddWithId(tag.m_name, id);
            ++m_report.tagsAdded;
            m_tagsChanged = true;
        }
        if (id != tag.m_id)
            ++m_report.tagsRenumbered;
        ids[tag.m_id] = id;
    }
    return ids;
}

namespace {

// Each slot keeps its position. A slot that is 0, or whose tag the map lacks, becomes 0.
TagSlots Renumbered(const TagSlots& slots, const std::unordered_map<int32_t, int32_t>& tagIds)
{
    TagSlots out{};
    for (size_t i = 0; i < slots.size(); ++i) {
        const auto found = tagIds.find(slots[i]);
        out[i] = slots[i] == 0 || found == tagIds.end() ? 0 : found->second;
    }
    return out;
}

} // namespace

// Tabs are matched by name. A new tab is appended with its tags renumbered. An existing tab only
// gains the copy's tags it lacks, so tags it already has are never removed.
void CConflictMerge::CMerge::MergeTabs(const CNoteDatabase& theirs, const std::unordered_map<int32_t, int32_t>& tagIds)
{
    CTabList& tabs = Db().Tabs();
    for (const CTabRecord& tab : theirs.Tabs()) {
        const TagSlots tags = Renumbered(tab.m_tagIds, tagIds);
        const CTabRecord* ours = tabs.Find(tab.m_name);
        if (!ours) {
            CTabRecord added = tab;
            added.m_tagIds = tags;
            tabs.Append(std::move(added));
            ++m_report.tabsAdded;
            m_tabsChanged = true;
            continue;
        }
        // A tag the other side gave the tab joins it where a slot is free.
        CTabRecord extended = *ours;
        bool grew = false;
        for (int32_t id : tags) {
            if (id == 0 || std::find(extended.m_tagIds.begin(), extended.m_tagIds.end(), id) != extended.m_tagIds.end())
                continue;
            const auto free = std::find(extended.m_tagIds.begin(), extended.m_tagIds.end(), 0);
            // With no free slot left, the copy's remaining tags are dropped.
            if (free == extended.m_tagIds.end())
                break;
            *free = id;
            grew = true;
        }
        if (!grew)
            continue;
        // The tab keeps its place: the tabs after it are taken out and put back.
        std::vector<CTabRecord> after;
        bool past = false;
        for (const CTabRecord& t : tabs) {
            if (&t == ours)
                past = true;
            else if (past)
                after.push_back(t);
        }
        tabs.Remove(*ours);
        tabs.Append(std::move(extended));
        for (const CTabRecord& t : after) {
            tabs.Remove(*tabs.Find(t.m_name));
            tabs.Append(t);
        }
        ++m_report.tabsExtended;
        m_tabsChanged = true;
    }
}

void CConflictMerge::CMerge::MergeNotes(const CNoteDatabase& theirs, const std::unordered_map<int32_t, int32_t>& tagIds)
{
    std::vector<std::unique_ptr<CNoteRecord>> live, deleted;
    // Most notes are the same on both sides: they are compared before anything is copied.
    bool sameIds = true;
    for (const auto& [from, to] : tagIds)
        sameIds = sameIds && from == to;
    for (const CNoteRecord& their : theirs.Notes()) {
        TagSlots tags = their.m_tagIds;
        if (!sameIds) {
            tags = Renumbered(their.m_tagIds, tagIds);
            // Filled slots first, as a load leaves them.
            std::stable_partition(tags.begin(), tags.end(), [](int32_t id) { return id != 0; });
        }
        const CNoteRecord* found = Indexed(their.m_noteId);
        if (found && found->m_tagIds == tags && SameFieldsButTags(*found, their))
            continue;
        std::unique_ptr<CNoteRecord> mapped = CopyOf(their);
        mapped->m_tagIds = tags;
        if (!found) {
            // Indexing the new record lets a later copy with the same NoteId treat this note as
            // existing.
            m_winner[their.m_noteId] = Side::Theirs;
            (void)m_index.Insert(their.m_noteId, mapped.get());
            ++m_report.notesAdded;
            (mapped->m_deleted ? deleted : live).push_back(std::move(mapped));
            continue;
        }
        const CNoteRecord& ours = *found;
        if (SameStored(ours, *mapped))
            continue;
        // The later change wins; at the same time, a deletion is the one change made.
        const bool theirsWins = mapped->m_modified > ours.m_modified ||
                                (mapped->m_modified == ours.m_modified && mapped->m_deleted && !ours.m_deleted);
        if (theirsWins) {
            // The losing version is kept only for notes whose page also has a conflict copy.
            if (m_pageConflicts.count(their.m_noteId))
                m_loser[their.m_noteId] = *CopyOf(ours);
            if (ours.m_deleted && !mapped->m_deleted)
                ++m_report.notesRevived;
            Db().ReplaceNoteFields(ours, *mapped);
            m_winner[their.m_noteId] = Side::Theirs;
            ++m_report.notesUpdated;
            m_notesChanged = true;
        } else {
            if (m_pageConflicts.count(their.m_noteId))
                m_loser[their.m_noteId] = *mapped;
            // emplace leaves in place a Theirs result set by an earlier copy. The assignments
            // above overwrite it.
            m_winner.emplace(their.m_noteId, Side::Ours);
        }
    }
    if (!live.empty() || !deleted.empty())
        m_notesChanged = true;
    // New notes come first, as the program puts a new note; deleted ones last, as the file keeps them.
    Db().InsertNotes(0, std::move(live));
    Db().InsertNotes(SIZE_MAX, std::move(deleted));
}

namespace {

std::string AlarmLine(const CAlarmRecord& record)
{
    return FormatAlarmLine(record);
}

} // namespace

// Reminders are matched by note. Identical formatted lines are skipped. The larger m_handledUntil
// wins, and on a tie theirs wins only if their note won in MergeNotes.
void CConflictMerge::CMerge::MergeAlarms(std::vector<std::unique_ptr<CAlarmRecord>> records)
{
    for (std::unique_ptr<CAlarmRecord>& their : records) {
        const NoteId id = their->m_noteId;
        CAlarmRecord* ours = m_alarmsp->FindAlarm(id);
        if (ours) {
            if (AlarmLine(*ours) == AlarmLine(*their))
                continue;
            const auto winner = m_winner.find(id);
            const bool theirsWins = their->m_handledUntil > ours->m_handledUntil ||
                                    (their->m_handledUntil == ours->m_handledUntil && winner != m_winner.end() &&
                                     winner->second == Side::Theirs);
            if (!theirsWins)
                continue;
            (void)m_alarmsp->RemoveAlarm(id, Db());
            ++m_report.remindersUpdated;
        } else {
            ++m_report.remindersAdded;
        }
        CAlarmRecord* listed = m_alarmsp->InsertAlarm(std::move(their));
        m_alarmsChanged = true;
        const CNoteRecord* note = Indexed(id);
        // listed may be null, and then the note is not pointed at it.
        if (listed && note && note->m_hasAlarm != 0)
            Db().SetNoteAlarm(*note, note->m_hasAlarm, listed);
    }
}


// Writes only the parts that changed, in this order: reminders, tags, tabs, last check, database.
// A failure is recorded and the remaining writes still run.
bool CConflictMerge::CMerge::WriteStore()
{
    bool ok = true;
    auto failed = [&](const std::string& why) {
        m_report.failures.push_back(why);
        ok = false;
    };
    if (m_alarmsChanged && !m_alarmsp->SaveAlarms())
        failed(m_alarmsp->LastFailure());
    if (m_tagsChanged && !Db().WriteTags())
        failed(Db().LastFailure());
    if (m_tabsChanged && !Db().WriteTabs())
        failed(Db().LastFailure());
    // The later reminder check, so that neither side's reminders fire twice.
    const bool laterCheck = m_lastCheck && *m_lastCheck > Db().LastReminderCheck().value_or(INT64_MIN);
    if (laterCheck && !Db().WriteLastReminderCheck(*m_lastCheck))
        failed(Db().LastFailure());
    if (m_notesChanged && !Db().WriteDatabase())
        failed(Db().LastFailure());
    // Set from what changed in memory, even when a write of it failed.
    m_report.storeChanged = m_alarmsChanged || m_tagsChanged || m_tabsChanged || m_notesChanged || laterCheck;
    return ok;
}


// Sorts the copies by kind. It reads databases first, each with a settings copy from the same
// tool, device and date, then the unpaired settings copies, then reminder copies. Page copies are
// only sorted. A copy that fails to read is skipped with its failure recorded. Only cancelling
// returns false.
bool CConflictMerge::CMerge::Read(IMergeProgress* progress)
{
    std::vector<const CConflictCopy*> databases, settings, alarms;
    for (const CConflictCopy& c : m_copies) {
        switch (c.kind) {
        case ConflictKind::Database: databases.push_back(&c); break;
        case ConflictKind::Settings: settings.push_back(&c); break;
        case ConflictKind::Alarms: alarms.push_back(&c); break;
        case ConflictKind::Page: m_pages.push_back(&c); m_pageConflicts.insert(c.noteId); break;
        case ConflictKind::PageText: m_texts.push_back(&c); break;
        }
    }
    // Example: 2 databases, 1 settings and 1 reminders give 4 steps. A settings copy paired with a
    // database gets no step of its own, so done can stop short of total.
    const int total = static_cast<int>(databases.size() + settings.size() + alarms.size());
    int done = 0;
    auto step = [&](const std::string& what) {
        if (!progress || progress->Step(done++, total, what))
            return true;
        m_report.cancelled = true;
        return false;
    };
    std::unordered_set<const CConflictCopy*> pairedSettings;
    const std::string settingsInPlace = JoinPath(m_storageFolder, std::string(CNoteDatabase::kAppName) + ".ini");
    for (const CConflictCopy* db : databases) {
        if (!step("Reading " + db->path))
            return false;
        CReadCopy read;
        read.copy = db;
        // The settings copy from the same side names its tags; without one,
        // the settings in place were not changed there, and name them.
        for (const CConflictCopy* s : settings)
            if (!pairedSettings.count(s) && s->naming.tool == db->naming.tool &&
                s->naming.device == db->naming.device && s->naming.date == db->naming.date) {
                read.settings = s;
                break;
            }
        if (!ReadStoreCopy(read, db->path, read.settings ? read.settings->path : settingsInPlace))
            continue;
        if (read.settings)
            pairedSettings.insert(read.settings);
        m_stores.push_back(std::move(read));
    }
    for (const CConflictCopy* s : settings) {
        if (pairedSettings.count(s))
            continue;
        if (!step("Reading " + s->path))
            return false;
        CReadCopy read;
        read.copy = s;
        // Passes an empty database path, so only the settings copy is asked for.
        if (ReadStoreCopy(read, "", s->path))
            m_stores.push_back(std::move(read));
    }
    for (const CConflictCopy* a : alarms) {
        if (!step("Reading " + a->path))
            return false;
        std::vector<std::unique_ptr<CAlarmRecord>> records;
        if (ReadAlarmCopy(*a, records))
            m_alarmCopies.emplace_back(a, std::move(records));
    }
    m_read = true;
    return true;
}

// Works only once after a successful Read, since m_read is reset. CDone clears the database and
// alarm pointers on every return, so they never outlive the call.
CMergeReport CConflictMerge::CMerge::Apply(CNoteDatabase& db, CAlarmList& alarms)
{
    if (!m_read) {
        if (!m_report.cancelled)
            m_report.failures.push_back("the conflict copies were not read before the merge");
        return m_report;
    }
    m_read = false; // taken in once
    m_dbp = &db;
    m_alarmsp = &alarms;
    struct CDone {
        CMerge& merge;
        ~CDone() { merge.m_dbp = nullptr, merge.m_alarmsp = nullptr; }
    } done{*this};
    // Merging in memory.
    m_index.Reserve(Db().Notes().size() + 1024);
    for (const CNoteRecord& note : Db().Notes())
        if (note.m_noteId != INT64_MIN)
            (void)m_index.Insert(note.m_noteId, &note); // the first of a NoteId, as FindNoteById finds it
    // Copies are merged in Read's order, each against the store as left by those before it.
    // Settings-only copies bring tags, tabs and the last check, but no notes.
    for (CReadCopy& read : m_stores) {
        const auto tagIds = MergeTags(*read.store);
        MergeTabs(*read.store, tagIds);
        if (read.copy->kind == ConflictKind::Database) {
            MergeNotes(*read.store, tagIds);
            m_databaseCopies.push_back(read.copy);
        }
        if (std::optional<int64_t> check = read.store->LastReminderCheck())
            m_lastCheck = std::max(m_lastCheck.value_or(*check), *check);
        m_taken.push_back(read.copy);
        if (read.settings)
            m_taken.push_back(read.settings);
    }
    // Reminders are merged after every database copy, so a tie can use the final winner of each
    // note.
    for (auto& [copy, records] : m_alarmCopies) {
        MergeAlarms(std::move(records));
        m_taken.push_back(copy);
    }
    // A note only a copy had, pointed at its reminder now that both are in.
    for (const CNoteRecord& note : Db().Notes())
        if (note.m_hasAlarm != 0 && !note.m_alarm && !note.m_deleted)
            if (CAlarmRecord* alarm = m_alarmsp->FindAlarm(note.m_noteId))
                Db().SetNoteAlarm(note, note.m_hasAlarm, alarm);

    std::vector<CPagePlan> plans;
    for (const CConflictCopy* page : m_pages) {
        CPagePlan plan;
        plan.copy = page;
        // A page whose planning fails is left out of plans, so its copy is not moved away.
        if (!PlanPage(plan, m_texts))
            continue;
        if (plan.record) {
            // Beside the note whose page it was.
            size_t at = 0;
            for (const CNoteRecord& note : Db().Notes()) {
                ++at;
                if (note.m_noteId == page->noteId)
                    break;
            }
            (void)m_index.Insert(plan.newId, plan.record.get());
            m_report.conflictNotes.push_back({plan.newId, page->noteId, plan.record->m_title});
            std::vector<std::unique_ptr<CNoteRecord>> one;
            one.push_back(std::move(plan.record));
            Db().InsertNotes(at, std::move(one));
            m_notesChanged = true;
        } else if (!plan.identical) {
            // With no record to insert but a differing page, the note already under newId is still
            // reported.
            m_report.conflictNotes.push_back({plan.newId, page->noteId, Indexed(plan.newId)->m_title});
        }
        plans.push_back(std::move(plan));
    }

    // Writing: the new notes' files first, then the store's files (which
    // list the new notes), then the winners' pages, then the copies go.
    for (CPagePlan& plan : plans)
        if (!plan.identical && !WriteNewNoteFiles(plan))
            return m_report;
    // On failure no page is placed and no copy is moved, so the copies remain for another merge.
    if (!WriteStore())
        return m_report;
    PutWinnerPages(plans);
    for (const CPagePlan& plan : plans) {
        m_taken.push_back(plan.copy);
        if (plan.text)
            m_taken.push_back(plan.text);
    }
    // The texts of pages that had no copy of their own are the engine's, made again at the next save.
    for (const CConflictCopy* text : m_texts)
        if (std::find(m_taken.begin(), m_taken.end(), text) == m_taken.end())
            m_taken.push_back(text);
    // Only copies that were taken in are moved. Those that failed to read stay in place.
    for (const CConflictCopy* copy : m_taken)
        MoveAway(*copy);
    return m_report;
}


// CMerge sits behind a unique_ptr, and the destructor is defaulted here, where CMerge is a
// complete type.
CConflictMerge::CConflictMerge(IFileSystem& fs, IClock& clock, std::string storageFolder,
                               std::vector<CConflictCopy> copies)
    : m_merge(std::make_unique<CMerge>(fs, clock, std::move(storageFolder), std::move(copies)))
{
}

CConflictMerge::~CConflictMerge() = default;

bool CConflictMerge::Read(IMergeProgress* progress)
{
    return m_merge->Read(progress);
}

CMergeReport CConflictMerge::Apply(CNoteDatabase& db, CAlarmList& alarms)
{
    return m_merge->Apply(db, alarms);
}

// A one-shot merge. Read's result is ignored because Apply itself reports a cancelled or unread
// merge. With no copies it returns an empty report without touching the store.
CMergeReport MergeConflictCopies(CNoteDatabase& db, CAlarmList& alarms, const std::vector<CConflictCopy>& copies,
                                 IMergeProgress* progress)
{
    if (copies.empty())
        return {};
    CConflictMerge merge(db.FileSystem(), db.Clock(), db.StorageFolder(), copies);
    (void)merge.Read(progress);
    return merge.Apply(db, alarms);
}

std::string DescribeMerge(const CMergeReport& report)
{
    // Returns an empty text when nothing was merged and nothing failed, so there is nothing to
    // tell.
    if (report.merged.empty() && report.failures.empty())
        return {};
    std::string text;
    // Example: 1 note added and 2 tags added give "1 note added, 2 tags added". Zero counts are
    // left out.
    auto count = [&](int n, const char* what) {
        if (n > 0)
            text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + what;
    };
    count(report.notesAdded, report.notesAdded == 1 ? "note added" : "notes added");
    count(report.notesUpdated, report.notesUpdated == 1 ? "note taken in its later version"
                                                        : "notes taken in their later version");
    // Revived notes are also counted among the updated ones, hence "of them".
    count(report.notesRevived, "of them deleted here and changed later on the other machine");
    count(report.tagsAdded, report.tagsAdded == 1 ? "tag added" : "tags added");
    count(report.tabsAdded, report.tabsAdded == 1 ? "tab added" : "tabs added");
    count(report.tabsExtended, report.tabsExtended == 1 ? "tab given more tags" : "tabs given more tags");
    count(report.remindersAdded, report.remindersAdded == 1 ? "reminder added" : "reminders added");
    count(report.remindersUpdated, report.remindersUpdated == 1 ? "reminder taken in its later version"
                                                                : "reminders taken in their later version");
    std::string out = "Another machine changed these notes at the same time as this one. The conflicting copies "
                      "the synchronisation left (" + std::to_string(report.merged.size()) +
                      ") were merged into the notes" + (text.empty() ? "" : ": " + text) + ".";
    if (!report.conflictNotes.empty()) {
        out += "\n\nNotes changed on both machines keep both versions; the other version is now the note";
        out += report.conflictNotes.size() == 1 ? ":" : "s:";
        for (const CConflictNote& n : report.conflictNotes)
            out += "\n  " + n.title;
    }
    if (!report.merged.empty())
        out += "\n\nThe copies were moved into the folder \"" + std::string(kConflictsFolder) +
               "\" of the notes.";
    // Each failure is listed on its own line under this heading.
    if (!report.failures.empty()) {
        out += "\n\nNot merged:";
        for (const std::string& f : report.failures)
            out += "\n  " + f;
    }
    return out;
}
