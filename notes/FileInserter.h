#pragma once
// Inserting a file into a note: copied into the bin folder or linked where
// it lies, as a link, a picture or a thumbnail that links the picture.
#include <functional>
#include <optional>
#include <string>

#include "notes/JpegThumbnail.h"
#include "store/NoteRecord.h"

class CNoteDatabase;
class IFileSystem;
class IUserMessages;

// Writes a JPEG thumbnail `width` pixels wide of the picture `source` under
// `target`, keeping its aspect; false with `error` when it cannot. The shape
// of MakeJpegThumbnail.
using ThumbnailMakerFunction = std::function<bool(const std::string& source, const std::string& target, int width,
                                                  ThumbnailSize& written, std::string& error)>;

// Where inserted files go and how pictures are shown, as they stand when
// the command runs.
struct CInsertFileSettings {
    std::string binFolder;       // the store's bin folder, where copies go
    NoteId noteId = 0;           // the note the files go into; it names the copies
    bool createThumbnail = true; // setting `create_thumbnail` is 1
    int thumbnailWidth = 140;    // setting `thumbnail_width`, pixels
};

CInsertFileSettings InsertFileSettingsFor(const CNoteDatabase& db, NoteId note);

class CFileInserter {
public:
    // `fs` and `messages` must outlive the inserter.
    CFileInserter(CInsertFileSettings settings, IFileSystem& fs, IUserMessages& messages,
                  ThumbnailMakerFunction makeThumbnail);

    // Copies `path` into the bin folder as "<NoteId>_<name>" (asking before it
    // replaces a copy there), or with `copy` false leaves it where it lies, and
    // returns the HTML that shows it in the note: a picture, a thumbnail that
    // links a copied JPEG, or a link named after the file. Addresses inside
    // the bin folder are in the form a save makes relative. None when nothing
    // is to be inserted: the user declined, or was told why the copy failed.
    std::optional<std::string> InsertFile(const std::string& path, bool copy);

    // The HTML InsertFile gives a file that lies in the bin folder as
    // "<NoteId>_<name>" already (put there by an import), making the
    // thumbnail of a JPEG as it does.
    std::string HtmlForCopy(const std::string& name);

    // "<file>: <reason>" of the last copy that failed, or of the last
    // thumbnail that could not be made (the note shows the picture instead).
    const std::string& LastFailure() const { return m_lastFailure; }

private:
    std::optional<std::string> CopyIntoBin(const std::string& source, const std::string& name);
    bool CopyOrAsk(const std::string& source, const std::string& target);

    CInsertFileSettings m_settings;
    IFileSystem& m_fs;
    IUserMessages& m_messages;
    ThumbnailMakerFunction m_makeThumbnail;
    std::string m_lastFailure;
};
