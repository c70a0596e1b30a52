#pragma once
#include <string>

class IFileSystem;

// What a load found where the note database belongs. Only a folder with
// nothing of a store in it is a first start; a database that is gone from a
// store that had notes is never replaced by an empty one.
enum class StoreStart {
    DatabaseThere,        // the database file is there (read or not)
    FirstStart,           // no database, no notes anywhere: an empty database is made
    MissingWithCopy,      // no database, but the copy of the last start holds notes
    MissingWithNoteFiles, // no database and no such copy, but the html folder holds note pages
};

// What ClassifyStoreStart looks at.
struct CStoreStartFindings {
    bool databaseThere = false;  // anything at the database's path, a link or a folder too
    bool copyHoldsNotes = false; // "Quillnote.db.sav" has at least one note line
    bool noteFilesThere = false; // the html folder holds at least one "*.htm" file
};

StoreStart ClassifyStoreStart(const CStoreStartFindings& found);

// Whether the note database file at `path` holds a line that is not blank
// or a comment; false when it is missing or cannot be read.
bool DatabaseFileHoldsNotes(IFileSystem& fs, const std::string& path);

// Whether `folder` holds a regular file whose name ends in ".htm" (any case),
// as the recovery takes them.
bool FolderHoldsNotePages(IFileSystem& fs, const std::string& folder);

// The findings for the store whose database is `databasePath` (its copy
// beside it, "+.sav") and whose pages are in `htmlFolder`.
CStoreStartFindings FindStoreStart(IFileSystem& fs, const std::string& databasePath, const std::string& htmlFolder);
