#pragma once
// Bringing notes from other programs into the store: Evernote export files
// (.enex), Tomboy and Gnote notes (.note), and folders of Markdown and text
// files. Nothing an import writes is part of the store until Commit; an
// import that fails or is cancelled before keeps nothing.
//
// The window runs it in three steps:
//   CNoteImport import(db, options);      // user-interface thread: what the store holds now
//   import.Read(progress);                // any thread: reads the sources, writes the notes'
//                                         // files aside (the progress dialog's bar and Cancel)
//   import.Commit(db);                    // user-interface thread, the store's lock held:
//                                         // the files move in, one write of the database
// and shows Report() at the end. Between Read and Commit the store may be
// used as ever; Commit refuses (keeping nothing) a NoteId that was taken meanwhile.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ExchangeProgress.h"
#include "store/NoteRecord.h"

class CNoteDatabase;
class IFileSystem;
class CImportSession;

enum class ImportFormat { Enex, Tomboy, Markdown };

// "enex", "tomboy" (also "gnote") or "markdown" (also "md", "text").
std::optional<ImportFormat> ImportFormatNamed(std::string_view name);

struct CImportOptions {
    ImportFormat format = ImportFormat::Enex;
    // .enex files; folders of .note files or .note files; folders of .md
    // and .txt files or such files.
    std::vector<std::string> paths;
    // A tag every imported note gets, first, besides its own (none when empty).
    std::string tag;
};

// What an import did, note by note. `source` names the file (and, in an
// .enex file, the note's place in it).
struct CImportItem {
    std::string source;
    std::string title;
    NoteId noteId = 0;  // imported: the new note; skipped as already there: the note that holds it
    std::string reason; // skipped: why; warning: what was changed or left out
};

struct CImportReport {
    std::vector<CImportItem> imported;
    std::vector<CImportItem> skipped;
    std::vector<CImportItem> warnings; // notes that came in with something the store cannot hold as it was
    // Not empty when the import failed as a whole: the store is as it was.
    std::string failure;
    bool cancelled = false; // stopped by the progress: the store is as it was
};

class CNoteImport {
public:
    // Notes what the store holds (its NoteIds, tags, the sources its notes
    // came from, the settings new pages and pictures take). `fs` is the file
    // system the import writes through (the store's when null); it must
    // outlive the import.
    CNoteImport(const CNoteDatabase& db, CImportOptions options, IFileSystem* fs = nullptr);
    // Removes whatever was read and not committed.
    ~CNoteImport();
    CNoteImport(const CNoteImport&) = delete;
    CNoteImport& operator=(const CNoteImport&) = delete;

    // Reads every source and writes the new notes' pages and files into a
    // folder of their own inside the storage folder. False when the import
    // failed (Report().failure says why) or was cancelled; nothing of it is
    // left then. A source that cannot be read, or a note in it, is skipped
    // and reported; that is no failure.
    [[nodiscard]] bool Read(IExchangeProgress& progress);
    // Moves the files into the store and adds the notes, first in the list,
    // with their new tags, in one write of the settings (tags) and one of
    // the database. False, with the store as it was, when a write failed or
    // a NoteId was taken meanwhile (Report().failure says why). Call it on
    // the user-interface thread with the store's lock held.
    [[nodiscard]] bool Commit(CNoteDatabase& db);
    // Removes what Read wrote; the import can no longer be committed.
    void Discard();

    const CImportReport& Report() const;

private:
    std::unique_ptr<CImportSession> m_session;
};
