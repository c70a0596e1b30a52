#pragma once
#include <string>
#include <vector>

#include "store/NoteRecord.h"

class CNoteDatabase;

// The life of deleted notes: the Restore Deleted Notes and Purge Deleted
// Notes and Files dialogs list DeletedNotes() and call the operations below
// with the records the user checked. Records that are not deleted notes of
// `db` are passed over.

// The deleted notes, in database order.
[[nodiscard]] std::vector<CNoteRecord*> DeletedNotes(CNoteDatabase& db);

// Clears every note's search mark, then makes each of `notes` live again and
// marks it for the Search tab, adjusting the counters, and rewrites the
// database. False when the database file could not be rewritten.
[[nodiscard]] bool UndeleteNotes(CNoteDatabase& db, const std::vector<CNoteRecord*>& notes);

// Removes `notes` for good: the records, then (once the database file has
// been rewritten without them) their note and text files, then every file of
// the bin folder that no live note names. A note file that another record
// still names is kept. False, with no file deleted, when the database file
// could not be rewritten.
[[nodiscard]] bool PurgeNotes(CNoteDatabase& db, const std::vector<CNoteRecord*>& notes);

// The names of the files in the bin folder that belong to notes (those with
// "_" in their name), in the order the folder lists them.
[[nodiscard]] std::vector<std::string> CollectBinFiles(CNoteDatabase& db);

// Deletes the files of `names` in the bin folder that no live note names
// (its page read with "%20" and other escapes decoded). Returns the names deleted.
std::vector<std::string> PurgeBinFiles(CNoteDatabase& db, std::vector<std::string> names);
