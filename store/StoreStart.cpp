// Telling a first start from a store whose note database has gone.
#include "store/StoreStart.h"

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

StoreStart ClassifyStoreStart(const CStoreStartFindings& found)
{
    if (found.databaseThere)
        return StoreStart::DatabaseThere;
    // The copy comes first: it alone keeps titles, tags and priorities.
    if (found.copyHoldsNotes)
        return StoreStart::MissingWithCopy;
    if (found.noteFilesThere)
        return StoreStart::MissingWithNoteFiles;
    return StoreStart::FirstStart;
}

bool DatabaseFileHoldsNotes(IFileSystem& fs, const std::string& path)
{
    // A database this large holds notes: the longest run of blank lines
    // anyone leaves is far shorter, and it is not read whole to learn that.
    constexpr int64_t kSurelyNotes = 64 * 1024;
    FileStamp stamp;
    if (!fs.Stat(path, stamp))
        return false;
    if (stamp.size > kSurelyNotes)
        return true;
    std::string bytes;
    if (!fs.ReadFile(path, bytes))
        return false;
    const std::string text = DecodeUtf16File(bytes);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // The lines the database reader passes over: blank ones and comments.
        const std::string_view line = TrimWhite(std::string_view(text).substr(start, end - start));
        if (!line.empty() && line.front() != ';' && line.front() != '#')
            return true;
        start = end + 1;
    }
    return false;
}

bool FolderHoldsNotePages(IFileSystem& fs, const std::string& folder)
{
    std::vector<FolderEntry> entries;
    if (!fs.ListFolderEntries(folder, entries)) {
        // A folder that is there and cannot be listed may hold any number of notes.
        FileInfo info;
        return !fs.Inspect(folder, info) || info.kind != FileKind::Missing;
    }
    for (const FolderEntry& e : entries)
        if (e.info.kind != FileKind::Folder && e.name.size() > 4 &&
            EqualsNoCase(std::string_view(e.name).substr(e.name.size() - 4), ".htm"))
            return true;
    return false;
}

CStoreStartFindings FindStoreStart(IFileSystem& fs, const std::string& databasePath, const std::string& htmlFolder)
{
    CStoreStartFindings found;
    // Not followed: a link that leads nowhere is a database that cannot be read, not a missing one.
    FileInfo info;
    found.databaseThere = !fs.Inspect(databasePath, info) || info.kind != FileKind::Missing;
    if (found.databaseThere)
        return found;
    found.copyHoldsNotes = DatabaseFileHoldsNotes(fs, databasePath + ".sav");
    found.noteFilesThere = FolderHoldsNotePages(fs, htmlFolder);
    return found;
}
