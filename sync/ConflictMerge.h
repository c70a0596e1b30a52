#pragma once
#include <memory>
#include <string>
#include <vector>

#include "store/ConflictCopies.h"
#include "store/NoteRecord.h"

class CAlarmList;
class CNoteDatabase;
class IClock;
class IFileSystem;

// A note a merge made from the other side's page of a note changed on both sides.
struct CConflictNote {
    NoteId id = 0;     // the new note
    NoteId from = 0;   // the note whose page it was
    std::string title; // "TITLE (conflict from DEVICE, DATE)" or "TITLE (conflict, DATE)"
};

// What a merge of conflict copies did.
struct CMergeReport {
    int notesAdded = 0;       // notes only a copy had
    int notesUpdated = 0;     // notes whose copy's version was the later one
    int notesRevived = 0;     // of those, notes deleted here and changed later there
    int tagsAdded = 0;        // tags only a copy had
    int tagsRenumbered = 0;   // tags of a copy whose identifier named another tag here
    int tabsAdded = 0;        // tabs only a copy had
    int tabsExtended = 0;     // tabs that took a copy's tags
    int remindersAdded = 0;   // reminders only a copy had
    int remindersUpdated = 0; // reminders whose copy's version was the later one
    std::vector<CConflictNote> conflictNotes;
    std::vector<std::string> merged;    // the copies taken in (and moved into the conflicts folder)
    std::vector<std::string> movedTo;   // where each went, in the same order
    std::vector<std::string> failures;  // "<file>: <reason>": copies left where they were, or writes that failed
    bool cancelled = false;             // stopped before anything was written
    // Whether a file of the store was written.
    bool storeChanged = false;
};

// Told as a merge reads the copies, before each one; returning false stops
// it, and nothing is written (once it writes, it goes to the end).
class IMergeProgress {
public:
    virtual ~IMergeProgress() = default;
    virtual bool Step(int done, int total, const std::string& what) = 0;
};

// The folder in the storage folder that merged conflict copies are moved to.
inline constexpr const char* kConflictsFolder = "conflicts";

// Takes the conflict copies `copies` (FindConflictCopies) into the store
// `db` has loaded, with its reminders `alarms`, and writes the result:
//  - notes by NoteId: one only a copy has is added; of two versions the one
//    modified later wins (one deleted on one side and changed later on the
//    other stays live; with equal times a deletion wins over no change);
//  - tags and tabs by name, a copy's tag identifiers renumbered where this
//    store gave the same identifier to another tag;
//  - reminders by NoteId, the one handled or saved later winning, then the
//    one of the note's winning side;
//  - a page changed on both sides: the winning version of the note keeps
//    the page of its own side; the other page becomes a new note with a free
//    NoteId, a copy of its bin files, and the title "TITLE (conflict from
//    DEVICE, DATE)" (or "(conflict, DATE)" where no device is known). Two
//    machines that made one NoteId for two notes keep both the same way.
// Every file is written with the store's own writers, atomically, and only
// when its bytes change; each copy taken in is then moved into
// "conflicts/YYYY-MM-DD/" (pages into its "html/"), never deleted, so that
// merging again changes nothing. A copy that cannot be read is left where
// it is and told in `failures`.
// The caller holds the store's lock and has `db` and `alarms` as the files
// are now (loaded after the last change on disk); views of the notes are
// rebuilt afterwards. On the user-interface thread, as every store change.
CMergeReport MergeConflictCopies(CNoteDatabase& db, CAlarmList& alarms, const std::vector<CConflictCopy>& copies,
                                 IMergeProgress* progress = nullptr);

// MergeConflictCopies in its two parts: Read, the long one, reads the
// copies' databases, settings and reminders on any thread (another one
// than the store's, while the store loads or the window goes on), touching
// no store object; Apply then takes them in on the store's thread, as
// MergeConflictCopies does. `fs` and `clock` must outlive it.
class CConflictMerge {
public:
    CConflictMerge(IFileSystem& fs, IClock& clock, std::string storageFolder, std::vector<CConflictCopy> copies);
    ~CConflictMerge();
    CConflictMerge(const CConflictMerge&) = delete;
    CConflictMerge& operator=(const CConflictMerge&) = delete;

    // False when `progress` stopped it (the report says cancelled).
    bool Read(IMergeProgress* progress = nullptr);
    // Once, after a Read that went to its end: the merge and its writes.
    CMergeReport Apply(CNoteDatabase& db, CAlarmList& alarms);

private:
    class CMerge;
    std::unique_ptr<CMerge> m_merge;
};

// The report as the user is told it: counts, then each conflict note made;
// empty when nothing was merged.
std::string DescribeMerge(const CMergeReport& report);
