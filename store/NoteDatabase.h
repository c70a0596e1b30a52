#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/NoteRecord.h"
#include "store/RecordView.h"
#include "store/Settings.h"
#include "store/StoreStart.h"
#include "store/TabList.h"
#include "store/TagList.h"

struct CAlarmRecord;
class IAlarmStore;
class IClock;
class IFileSystem;
class IScreenMetrics;
class IStatusPanes;
class IStorageEnvironment;
class IUserMessages;
class CIniFile;

// The services the store reaches the system through. Every pointer may be left
// null to take the real (or silent) one.
struct CStoreServices {
    IFileSystem* fileSystem = nullptr;
    IClock* clock = nullptr;
    IStorageEnvironment* storage = nullptr;
    IScreenMetrics* screen = nullptr;
    IStatusPanes* status = nullptr;
    IUserMessages* messages = nullptr;
    IAlarmStore* alarms = nullptr;
};

// Which of the tab strip's tabs a list of notes is for.
enum class TabKind { AllNotes, Search, User };

enum class DeleteResult; // store/DeletedNotes.h
struct CPurgeResult;      // store/DeletedNotes.h

// Everything the program knows about the user's notes: the note records, the
// tags and tabs, the paths of the storage folder and the settings. One object
// per process, used on the user-interface thread only.
class CNoteDatabase {
public:
    static constexpr const char* kAppName = "Quillnote";
    static constexpr int kMaxNoteIdCandidates = 10;

    explicit CNoteDatabase(const CStoreServices& services = {});
    ~CNoteDatabase();
    CNoteDatabase(const CNoteDatabase&) = delete;
    CNoteDatabase& operator=(const CNoteDatabase&) = delete;

    // Replaces one service; the others stay.
    void SetServices(const CStoreServices& services);
    // Loads from this folder instead of choosing one by the location rules. A
    // relative folder is taken against the current directory of this moment.
    void SetFixedStorageFolder(const std::string& folder);

    // --- the notes -------------------------------------------------------
    // Empties the store in memory: no notes, tags or tabs, the counters 0.
    void Reset();
    // Every note record, deleted ones included, in the database's order.
    CRecordView<CNoteRecord> Notes() const { return CRecordView<CNoteRecord>(m_notes); }
    const CNoteRecord* FindNoteById(NoteId id) const;
    // The live note whose file has this URL.
    const CNoteRecord* FindNoteByUrl(std::string_view url) const;
    // Takes the note out of the list and hands it to the caller (the purge).
    std::unique_ptr<CNoteRecord> UnlinkNote(NoteId id);
    // Adds `note` last, as the database file lists a note: counted among the
    // live or the deleted notes, a live one pointed at its reminder. Nothing
    // is written.
    const CNoteRecord& AppendNote(std::unique_ptr<CNoteRecord> note);
    // The live notes in `order`; deleted notes never appear. The list is
    // refilled by the next call.
    const std::vector<const CNoteRecord*>& GetSortedNotes(int order);
    // The notes a tab shows, in the tab's order, or in `order` when one is given.
    std::vector<const CNoteRecord*> GetTabNotes(TabKind kind, const CTabRecord* tab = nullptr,
                                                std::optional<int> order = std::nullopt);
    // Updates the status panes; `tabCount` < 0 leaves the tab pane alone,
    // any other value becomes TabNoteCount().
    void ShowCounts(int tabCount);

    // --- changing a note -------------------------------------------------
    // Each takes a record of Notes() and changes it in memory only: the next
    // WriteDatabase keeps the change.
    void SetNoteTitle(const CNoteRecord& note, std::string title);
    void SetNotePriority(const CNoteRecord& note, uint8_t priority);
    void SetNoteEditable(const CNoteRecord& note, bool editable);
    void SetNoteCollapsed(const CNoteRecord& note, bool collapsed);
    void SetNoteHeight(const CNoteRecord& note, uint32_t height);
    void SetNoteTags(const CNoteRecord& note, const TagSlots& tags);
    // The note was changed now, by the clock.
    void TouchNote(const CNoteRecord& note);
    // The Search tab's notes, kept in memory only: none, then one more.
    void ClearSearchHits();
    void MarkSearchHit(const CNoteRecord& note);
    // The note's reminder is of `eventType`, kept in `alarm` when there is one
    // (the alarm list owns it): active while it has a pending due time.
    void SetNoteAlarm(const CNoteRecord& note, int32_t eventType, CAlarmRecord* alarm);
    void SetAlarmActive(const CNoteRecord& note, bool active);
    // Every note pointing at `alarm` lets go of it (the alarm list is about to delete it).
    void UnlinkAlarm(const CAlarmRecord& alarm);

    // --- taking in another copy of the store -----------------------------
    // Puts `notes` before the note at index `at` of Notes() (last when `at`
    // is past the end), in their order, each counted and pointed at its
    // reminder as AppendNote does. Nothing is written.
    void InsertNotes(size_t at, std::vector<std::unique_ptr<CNoteRecord>> notes);
    // `note` takes every field of `from` that the database file keeps, but
    // its NoteId and file name: another copy's version of the same note. The
    // counters follow its deleted state, and it is pointed at its reminder
    // again. Nothing is written.
    void ReplaceNoteFields(const CNoteRecord& note, const CNoteRecord& from);
    // Reads another copy of the store's files into this (empty) object,
    // writing nothing: the settings file `settingsPath` (its tags name the
    // database's tag identifiers), then the database `databasePath` unless
    // it is empty. False, with LastFailure(), when either could not be read.
    // Every write stays refused afterwards.
    [[nodiscard]] bool ReadCopy(const std::string& databasePath, const std::string& settingsPath);

    // --- tags and tabs ---------------------------------------------------
    // The tags and the tab strip, kept in the settings file by WriteTags and
    // WriteTabs; changed through their own operations, and through these
    // three where a change reaches the notes or the other list.
    const CTagList& Tags() const { return m_tags; }
    CTagList& Tags() { return m_tags; }
    const CTabList& Tabs() const { return m_tabs; }
    CTabList& Tabs() { return m_tabs; }
    // These three rewrite what they change (tags, tabs, the database); false
    // when a file could not be written (LastFailure says which). The change
    // stays in memory for the next write.
    [[nodiscard]] bool RenameTag(std::string_view oldName, int32_t tagId, const std::string& newName);
    [[nodiscard]] bool RemoveTagEverywhere(int32_t tagId);
    [[nodiscard]] bool DeleteTab(std::string_view name);

    // --- files -----------------------------------------------------------
    // Chooses the storage folder, creates its layout, keeps ".sav" copies and
    // reads settings, tags, tabs, reminders and the note database. False when
    // the note database could not be read whole, or neither opened nor
    // created; DatabaseUnreadable() is then true and LastFailure() says why.
    // A database is made only on a first start: when it has gone from a
    // store that has notes (Start() says where), Load makes none, takes no
    // copies and returns false, and nothing is written until the copy is put
    // back (RestoreSavedCopy) or the database rebuilt (RecoverNotes).
    // While WritesRefused() it only reads: no folder is made, no copy taken,
    // no default written back and no database made (a store that has none
    // reads as empty); only a restore stopped half-way is finished, under
    // the store's lock, when it can be taken.
    [[nodiscard]] bool Load();
    // What the last Load found where the note database belongs.
    StoreStart Start() const { return m_start; }
    // With the database gone and its copy of the last start holding notes
    // (Start() is MissingWithCopy): puts the copy back as the database (and
    // the settings' copy with it when the settings file had gone too), then
    // loads again; the result is Load's. False, with nothing changed, when
    // there is no such copy or it cannot be put back (LastFailure says why).
    [[nodiscard]] bool RestoreSavedCopy();
    // The storage folder the next Load reads, absolute.
    std::string FolderToLoad() const;
    // Names the store's files and folders in `folder` (absolute) without
    // reading or making anything: for a store filled in memory, whose writes
    // then go there. Load does the same with the folder it chooses.
    void UseFolder(const std::string& folder);
    // Adds the note a line of the database file describes (AppendNote).
    void ParseNoteLine(std::string_view line);
    // False, changing nothing, when the file could not be rewritten or while
    // DatabaseUnreadable().
    [[nodiscard]] bool WriteDatabase();
    // A new note from `tmpl` (title, height, reserved, tags), first in the
    // list (last with `append`), its file made and the database rewritten.
    // None, with nothing changed, when either write fails.
    [[nodiscard]] const CNoteRecord* CreateNote(const CNoteRecord& tmpl, bool append = false);
    // Puts `notes` (live notes whose files are in place) first in the list,
    // in their order, counts them, and rewrites the database once. False,
    // with the notes taken out again and nothing changed, when the database
    // could not be written (LastFailure says why) or a note's NoteId is taken.
    [[nodiscard]] bool AddNotes(std::vector<std::unique_ptr<CNoteRecord>> notes);
    // Rebuilds the note list from the note files in the html folder, newest
    // first, titled "Recovered Note: n"; everything only the database knew is
    // lost. A file named "<number>.htm" keeps that number as its NoteId.
    // False when the database file could not be rewritten.
    [[nodiscard]] bool RecoverNotes();

    // The settings file. Each is false when the file could not be written
    // (a read writes back the defaults of missing keys), or while
    // SettingsUnreadable(). ReadSettings is false too when the file is there
    // and could not be read: settings, tags and tabs then take their defaults.
    [[nodiscard]] bool ReadSettings();
    [[nodiscard]] bool WriteSettings();
    [[nodiscard]] bool WriteTags();
    [[nodiscard]] bool WriteTabs();
    [[nodiscard]] bool WriteIntSetting(std::string_view section, std::string_view key, uint32_t value);
    [[nodiscard]] bool ReadDefaultTabCurrentNote();
    [[nodiscard]] bool WriteDefaultTabCurrentNote();
    // When the last reminder check from the command line ran (seconds since
    // 1970), none before the first; a key of its own, which the Windows
    // program passes over.
    std::optional<int64_t> LastReminderCheck();
    [[nodiscard]] bool WriteLastReminderCheck(int64_t moment);

    // "<file>: <reason>" of the last write of the database or the settings
    // file that failed, or of the last Load that could not read the
    // database or the settings file; kept until the next failure.
    const std::string& LastFailure() const { return m_lastFailure; }
    // The last Load found the database and could not read it whole, or could
    // neither open nor create it: nothing is written to it until a Load
    // succeeds or RecoverNotes rebuilds it.
    bool DatabaseUnreadable() const { return m_databaseUnread; }
    // The last ReadSettings (Load) found the settings file and could not read
    // it: the settings, tags and tabs in memory are the defaults (the notes
    // keep the tags the database gives them), and nothing is written to the
    // file until a ReadSettings reads it.
    bool SettingsUnreadable() const { return m_settingsUnread; }
    // While `reason` is not empty every write of the database and the
    // settings file (and CreateNote) is refused, LastFailure giving the file
    // and `reason`: for a process that reads a store another one is changing,
    // or that only reads (Load then writes nothing either). Kept across Load;
    // an empty reason lifts it.
    void RefuseWrites(std::string reason) { m_writesRefused = std::move(reason); }
    const std::string& WritesRefused() const { return m_writesRefused; }
    // Why the last Load left the store as a restore from a backup left it,
    // part old and part new: a restore is putting its files in place, or one
    // that was stopped could not be finished (only a process that holds the
    // store's lock finishes one). Empty when no restore is pending. While it
    // is not, every write of the database and the settings file is refused
    // with it, and nothing else should be changed.
    const std::string& RestorePending() const { return m_restorePending; }

    // --- names -----------------------------------------------------------
    std::string NoteFilePath(NoteId id) const;
    // The file:// URL of a note file, as the HTML engine reports it; the key
    // the views name a note by.
    std::string NoteUrl(std::string_view fileName) const;
    std::string NoteUrl(const CNoteRecord& note) const { return NoteUrl(note.m_fileName); }
    // The full path of a note's plain-text companion ("<NoteId>.txt").
    std::string TextPathFor(std::string_view fileName) const;
    std::string TextPath(const CNoteRecord& note) const { return TextPathFor(note.m_fileName); }
    // The new-note page with the current colours and font.
    std::string NewNoteHtml() const;
    // The URL prefix of the bin folder that a save turns into "bin".
    std::string BinFolderUrl() const;

    // --- state -----------------------------------------------------------
    // Live notes, notes in the bin, and the notes of the tab shown. They
    // change only with the operations that change the notes (Load,
    // CreateNote, RecoverNotes, DeleteNote, UndeleteNotes, PurgeNotes,
    // UnlinkNote) and, for the tab's, ShowCounts.
    int32_t TotalCount() const { return m_totalCount; }
    int32_t DeletedCount() const { return m_deletedCount; }
    int32_t TabNoteCount() const { return m_tabNoteCount; }

    const std::string& StorageFolder() const { return m_storageFolder; }
    const std::string& HtmlFolder() const { return m_htmlFolder; }
    const std::string& BinFolder() const { return m_binFolder; }
    const std::string& DatabasePath() const { return m_databasePath; }
    const std::string& SettingsPath() const { return m_settingsPath; }
    IFileSystem& FileSystem() const { return *m_fs; }
    IClock& Clock() const { return *m_clock; }
    IUserMessages& Messages() const { return *m_messages; }
    IAlarmStore& Alarms() const { return *m_alarms; }
    CIniFile& SettingsFile();

    // The options and the window's placement, kept in the settings file by
    // WriteSettings; changed through their setters.
    const CSettings& Settings() const { return m_settings; }
    CSettings& Settings() { return m_settings; }

private:
    // The operations on the bin keep the counters with the notes they move.
    friend DeleteResult DeleteNote(CNoteDatabase& db, std::string_view noteUrl);
    friend bool UndeleteNotes(CNoteDatabase& db, const std::vector<const CNoteRecord*>& notes);
    friend CPurgeResult PurgeNotes(CNoteDatabase& db, const std::vector<const CNoteRecord*>& notes);

    // The records are handed out read-only; the store's own operations change them.
    static CNoteRecord& Mutable(const CNoteRecord& note) { return const_cast<CNoteRecord&>(note); }
    // Points a live note that has a reminder at its alarm record.
    void LinkAlarm(CNoteRecord& note);
    void ApplySettingDefaults();
    bool ReadDatabaseFile();
    bool ReadDatabaseLines(); // false when the file could not be read to its end
    // Sets LastFailure from the file system's reason; returns false.
    bool Failed(const std::string& path);
    bool SettingsWritten(bool ok) { return ok || Failed(m_settingsPath); }
    bool RefuseUnreadDatabase(); // sets LastFailure for a write while DatabaseUnreadable()
    bool RefuseMissingDatabase(); // sets LastFailure and DatabaseUnreadable for a database that has gone
    bool RefuseUnreadSettings(); // sets LastFailure for a write while SettingsUnreadable()
    bool RefusedWrite(const std::string& path); // sets LastFailure for a write while WritesRefused()
    void AppendNoteLine(std::string& out, const CNoteRecord& note) const;
    std::string FormatTabEntry(const CTabRecord& tab) const;

    CSettings m_settings;
    CTagList m_tags;
    CTabList m_tabs;
    std::vector<std::unique_ptr<CNoteRecord>> m_notes; // insertion order, deleted ones included
    std::vector<const CNoteRecord*> m_sortedNotes;     // scratch list of GetSortedNotes
    uint8_t m_defaultPriority = 3;
    std::string m_htmlFolder;
    std::string m_binFolder;
    std::string m_databasePath;
    std::string m_settingsPath;

    int32_t m_totalCount = 0;
    int32_t m_deletedCount = 0;
    int32_t m_tabNoteCount = 0;
    std::string m_storageFolder;
    std::string m_fixedStorageFolder;
    // The last Load could not read the database file to its end (rewriting
    // it would replace the notes it could not read with the ones it could),
    // or could not make one. Only a recovery or a successful load lifts this.
    bool m_databaseUnread = false;
    StoreStart m_start = StoreStart::DatabaseThere;
    bool m_settingsWereMissing = false; // at the last Load, before it wrote the defaults
    // The last ReadSettings could not read the settings file that is there:
    // writing what is in memory would replace the user's tags and tabs.
    bool m_settingsUnread = false;
    std::string m_lastFailure;
    std::string m_writesRefused; // why no file is written, or empty
    std::string m_restorePending; // see RestorePending()
    // The reason a write is refused for: RefuseWrites' or RestorePending's, or empty.
    const std::string& WriteRefusal() const { return m_writesRefused.empty() ? m_restorePending : m_writesRefused; }
    // Finishes a restore stopped half-way, or sets m_restorePending; false
    // when its journal is left in place.
    bool SettleInterruptedRestore();
    int32_t m_writtenTabCount = 0; // tab entries the file holds, for WriteTabs to clear
    std::vector<int32_t> m_knownTagIds; // sorted tag ids while the database file is read; empty otherwise
    // While Load reads the alarm file on another thread, the notes read meanwhile
    // that have a reminder wait here to be pointed at it.
    bool m_alarmsLoading = false;
    std::vector<CNoteRecord*> m_awaitingAlarm;
    std::unique_ptr<CIniFile> m_ini;

    IFileSystem* m_fs;
    IClock* m_clock;
    IStorageEnvironment* m_storage;
    IScreenMetrics* m_screen;
    IStatusPanes* m_status;
    IUserMessages* m_messages;
    IAlarmStore* m_alarms;
};

// Title text as the database file can hold it: a comma becomes U+201A (a
// low single quotation mark that looks like one), a line break or NUL a space,
// and a leading "#" or ";" (which would make the line a comment) its fullwidth form.
std::string SanitizeTitleForDatabase(std::string_view title);
