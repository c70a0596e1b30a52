#pragma once
// The state of one import, shared by the readers of each format: what the
// store held when it began, the folder the new notes' files are written
// into until the commit, the NoteIds taken, and the report.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "exchange/NoteImport.h"
#include "notes/FileInserter.h"

class IFileHandle;
class CNoteDatabase;
class CThumbnailWorker;

// A note read and written aside, waiting for the commit.
struct CStagedNote {
    std::string source;
    std::string title;
    NoteId noteId = 0;
    int64_t modified = 0;
    std::vector<std::string> tags; // names, at most kTagSlots
    uint8_t priority = 0;          // 1..5; 0 for the store's default
    std::vector<std::string> pageFiles; // names in the staging folder's html part
    std::vector<std::string> binFiles;  // names in its bin part
};

// What a reader knows of a note before writing it.
struct CNoteDraft {
    std::string source;
    std::string title;
    int64_t created = 0;
    int64_t modified = 0;
    std::vector<std::string> tags;
    uint8_t priority = 0;
    std::string fingerprint; // what recognises the note at a second import
};

class CImportSession;

// The files of one note as it is built: names unique in the note, copies
// into the staging bin folder, and the HTML the Insert command makes of them.
class CNoteFiles {
public:
    CNoteFiles(CImportSession& session, NoteId id);
    NoteId Id() const { return m_id; }
    // A name for the file `wanted` (made safe) no other file of the note has,
    // ignoring letter case: "a.png", "a (2).png"; a JPEG's thumbnail name is
    // kept free too.
    std::string UniqueName(std::string_view wanted);
    // Gives the staged file `stagedPath` (NewStagedFile) its name "<id>_<name>".
    [[nodiscard]] bool Adopt(const std::string& stagedPath, const std::string& name);
    // Copies the open file `source` (named `label` in messages) in as
    // "<id>_<name>"; false with `error` set (a write that failed also fails the import).
    [[nodiscard]] bool CopyIn(IFileHandle& source, const std::string& label, const std::string& name,
                              std::string& error);
    // The address of "<id>_<name>" relative to the note page, as Insert's links have it once saved.
    std::string Href(const std::string& name) const;
    // The HTML of the file "<id>_<name>" as Insert makes it, its addresses
    // relative to the note page ("bin/..."), as a save stores them.
    std::string Html(const std::string& name);
    // The names in the bin folder of what was made for the note.
    const std::vector<std::string>& Files() const { return m_files; }
    // A thumbnail that could not be made, or empty.
    const std::string& LastFailure() const { return m_lastFailure; }

private:
    CImportSession& m_session;
    NoteId m_id;
    std::set<std::string> m_taken; // lower-cased names
    std::vector<std::string> m_files;
    std::string m_lastFailure;
};

class CImportSession {
public:
    CImportSession(const CNoteDatabase& db, CImportOptions options, IFileSystem& fs);
    ~CImportSession();

    bool Read(IExchangeProgress& progress);
    bool Commit(CNoteDatabase& db);
    void Discard();
    CImportReport& Report() { return m_report; }
    const CImportReport& Report() const { return m_report; }
    const CImportOptions& Options() const { return m_options; }

    // --- for the readers -------------------------------------------------
    IFileSystem& Fs() { return m_fs; }
    int64_t Now() const { return m_now; }
    // Passes `title` and `done` of `total` on; false (the report marked
    // cancelled) when the progress says stop, or once the import failed.
    bool Going(const std::string& title, int64_t done, int64_t total);
    bool Going();
    // The import as a whole fails; the first reason is kept.
    void Fail(std::string reason);
    bool Failed() const { return !m_report.failure.empty() || m_report.cancelled; }

    void Skip(const std::string& source, const std::string& title, std::string reason, NoteId noteId = 0);
    void Warn(const std::string& source, const std::string& title, std::string text);

    // The note that carries `fingerprint`, in the store or in this import.
    std::optional<NoteId> Duplicate(const std::string& fingerprint) const;
    // `created` when no note has that NoteId nor files named by it, else the
    // next second that is free; taken for this import until Release.
    NoteId ReserveId(int64_t created);
    void ReleaseId(NoteId id);
    // The NoteId of the note titled `title` (letter case ignored): one of
    // this import's (SetTitleTarget) first, then the store's.
    std::optional<NoteId> NoteTitled(std::string_view title) const;
    void SetTitleTarget(std::string_view title, NoteId id);

    // A new file in the staging bin folder under a passing name.
    std::unique_ptr<IFileHandle> NewStagedFile(std::string& path);
    const std::string& StagingBin() const { return m_stagingBin; }
    const CInsertFileSettings& InsertSettings() const { return m_insert; }

    // Writes the note's page (with `bodyHtml` and the fingerprint in its head)
    // and its text companion aside, and keeps the note for the commit. The
    // files of `files` go with it. False when the page could not be written
    // (the import then fails).
    bool AddNote(const CNoteDraft& draft, NoteId id, std::string_view bodyHtml, std::string_view text,
                 const CNoteFiles* files);
    // Removes files made for a note that is not kept after all.
    void DropFiles(const CNoteFiles& files);
    size_t NoteCount() const { return m_notes.size(); }

private:
    bool Begin();
    void ScanStore();
    bool WriteStaged(const std::string& path, std::string_view bytes);
    std::vector<std::string> TagsFor(const CNoteDraft& draft, std::string& overflow) const;
    void Rollback(CNoteDatabase& db, const std::vector<std::string>& moved, const std::vector<int32_t>& newTags);
    // Waits for the thumbnails; a write that failed fails the import.
    void FinishThumbnails();

    CImportOptions m_options;
    IFileSystem& m_fs;
    std::unique_ptr<CThumbnailWorker> m_thumbnails;
    IExchangeProgress* m_progress = nullptr;
    CImportReport m_report;
    int64_t m_now = 0;
    bool m_read = false;
    bool m_committed = false;
    bool m_refused = false; // the store takes no import (Begin says why)
    std::string m_refusal;

    // What the store held at the start.
    std::string m_storageFolder, m_htmlFolder, m_binFolder;
    std::string m_newNoteHtml;
    uint32_t m_noteHeight = 140;
    std::vector<std::string> m_storePages; // note file names, deleted notes' too
    std::unordered_set<NoteId> m_takenIds; // notes, files named by a NoteId, this import's
    std::unordered_map<std::string, NoteId> m_fingerprints;
    std::unordered_map<std::string, NoteId> m_titles; // lower-cased title -> NoteId
    CInsertFileSettings m_insert;

    std::string m_staging, m_stagingHtml, m_stagingBin;
    uint64_t m_stagedCount = 0;
    std::vector<CStagedNote> m_notes;
    friend class CNoteFiles;
};

// "<meta name="quillnote-source" content="...">": where a note page made by
// an import keeps the fingerprint of what it was made from.
inline constexpr std::string_view kSourceMetaName = "quillnote-source";
// The fingerprint a page carries in its first bytes, or empty.
std::string FingerprintOfPage(std::string_view pageText);
// `name` as a file name in the bin folder: no folder, no control characters,
// at most 180 bytes (keeping its extension); "file" when nothing is left.
std::string SafeAttachmentName(std::string_view name);
