#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "store/NoteRecord.h"

class CNoteDatabase;

// The life of deleted notes: the Restore Deleted Notes and Purge Deleted
// Notes and Files dialogs list DeletedNotes() and call the operations below
// with the records the user checked. Records that are not deleted notes of
// `db` are passed over.

enum class DeleteResult {
    Deleted,     // the note is in the bin, and the database says so
    NotLive,     // no live note has that URL; nothing changed
    WriteFailed, // the database could not be rewritten; nothing changed (LastFailure says why)
};

// Moves the live note whose URL is `noteUrl` to the bin: marks it deleted and
// not editable, counts it among the deleted notes instead of the total and
// the current tab's, and rewrites the database. Its reminder stays: the
// caller, which owns the reminder list, removes it.
[[nodiscard]] DeleteResult DeleteNote(CNoteDatabase& db, std::string_view noteUrl);

// The deleted notes, in database order.
[[nodiscard]] std::vector<const CNoteRecord*> DeletedNotes(const CNoteDatabase& db);

// Clears every note's search mark, then makes each of `notes` live again and
// marks it for the Search tab, adjusting the counters, and rewrites the
// database. False, with nothing changed, when the database file could not be
// rewritten (LastFailure says why).
[[nodiscard]] bool UndeleteNotes(CNoteDatabase& db, const std::vector<const CNoteRecord*>& notes);

// How a purge ended. A purge deletes nothing unless it could read the page
// of every live note: a page it cannot read may name any file of the bin.
struct CPurgeResult {
    enum class Status {
        Done,               // everything asked for is done
        DatabaseNotWritten, // the database could not be rewritten (LastFailure says why); nothing changed
        PageUnreadable,     // a live note's page could not be read; nothing changed
    };
    Status status = Status::Done;
    // PageUnreadable: "<page>: <reason>" of each live note's page that could not be read.
    std::vector<std::string> unreadPages;
    std::vector<std::string> removedBinFiles; // the names of the bin files deleted
    explicit operator bool() const { return status == Status::Done; }
};

// Removes `notes` for good: the records, then (once the database file has
// been rewritten without them) their note and text files, then every file of
// the bin folder that no live note names. A note file that another record
// still names is kept. Nothing changes and no file is deleted when the
// database file could not be rewritten or a live note's page could not be
// read (the result says which).
[[nodiscard]] CPurgeResult PurgeNotes(CNoteDatabase& db, const std::vector<const CNoteRecord*>& notes);

// Whether the html and bin folders are real folders, not symbolic links
// (which would lead a purge out of the store).
[[nodiscard]] bool StoreFoldersAreReal(const CNoteDatabase& db);

// The names of the files in the bin folder that belong to notes (those with
// "_" in their name), in the order the folder lists them.
[[nodiscard]] std::vector<std::string> CollectBinFiles(const CNoteDatabase& db);

// Deletes the files of `names` in the bin folder that no live note names
// (its page read with "%20" and other escapes decoded), in one pass over the
// pages. Nothing is deleted while StoreFoldersAreReal is false, nor when the
// page of a live note is there and cannot be read (status PageUnreadable); a
// live note whose page is missing names nothing.
[[nodiscard]] CPurgeResult PurgeBinFiles(CNoteDatabase& db, std::vector<std::string> names);

// The text the user is told for a purge that found unreadable pages.
std::string DescribeUnreadPages(const CPurgeResult& result);
