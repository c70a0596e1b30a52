// Deleting notes, undelete and purge of deleted notes, and the purge of unused bin files.
#include "store/DeletedNotes.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "store/NoteDatabase.h"
#include "store/StoreUrl.h"

namespace {

// The character references an HTML writer puts into attribute values.
std::string DecodeBasicEntities(std::string text)
{
    ReplaceAll(text, "&quot;", "\"");
    ReplaceAll(text, "&#39;", "'");
    ReplaceAll(text, "&lt;", "<");
    ReplaceAll(text, "&gt;", ">");
    ReplaceAll(text, "&amp;", "&");
    return text;
}

bool IsDeletedNoteOf(const CNoteDatabase& db, const CNoteRecord* note)
{
    const auto notes = db.Notes();
    return note && note->m_deleted &&
           std::any_of(notes.begin(), notes.end(), [note](const CNoteRecord& n) { return &n == note; });
}

} // namespace

DeleteResult DeleteNote(CNoteDatabase& db, std::string_view noteUrl)
{
    const CNoteRecord* found = db.FindNoteByUrl(noteUrl);
    if (!found)
        return DeleteResult::NotLive;
    CNoteRecord* note = &CNoteDatabase::Mutable(*found);
    const uint8_t editable = note->m_editable;
    note->m_deleted = 1;
    note->m_editable = 0;
    if (!db.WriteDatabase()) {
        note->m_deleted = 0;
        note->m_editable = editable;
        return DeleteResult::WriteFailed;
    }
    // The counters follow only a rewrite that happened, so a failure leaves them untouched.
    ++db.m_deletedCount;
    --db.m_totalCount;
    db.ShowCounts(std::max(db.m_tabNoteCount - 1, 0)); // below zero would leave the pane alone
    return DeleteResult::Deleted;
}

std::vector<const CNoteRecord*> DeletedNotes(const CNoteDatabase& db)
{
    std::vector<const CNoteRecord*> out;
    for (const CNoteRecord& note : db.Notes())
        if (note.m_deleted)
            out.push_back(&note);
    return out;
}

bool UndeleteNotes(CNoteDatabase& db, const std::vector<const CNoteRecord*>& notes)
{
    // Only the deleted marks go into the file; the rest follows a rewrite that happened.
    std::vector<std::pair<CNoteRecord*, uint8_t>> undeleted; // with the mark each had
    for (const CNoteRecord* listed : notes) {
        if (!IsDeletedNoteOf(db, listed))
            continue; // a note named twice is live by its second time
        CNoteRecord* note = &CNoteDatabase::Mutable(*listed);
        undeleted.emplace_back(note, note->m_deleted);
        note->m_deleted = 0;
    }
    if (!db.WriteDatabase()) {
        for (auto [note, mark] : undeleted)
            note->m_deleted = mark;
        return false;
    }
    db.ClearSearchHits();
    for (const auto& entry : undeleted) {
        CNoteRecord* note = entry.first;
        note->m_searchHit = 1;
        db.LinkAlarm(*note); // deleted notes were read without their reminders
        --db.m_deletedCount;
        ++db.m_totalCount;
    }
    return true;
}

bool StoreFoldersAreReal(const CNoteDatabase& db)
{
    IFileSystem& fs = db.FileSystem();
    for (const std::string& folder : {db.HtmlFolder(), db.BinFolder()}) {
        FileInfo info;
        if (!fs.Inspect(folder, info) || info.kind != FileKind::Folder)
            return false;
    }
    return true;
}

std::vector<std::string> CollectBinFiles(const CNoteDatabase& db)
{
    IFileSystem& fs = db.FileSystem();
    std::vector<std::string> names;
    // A folder that is a link leads out of the store: nothing there is ours to delete.
    if (!StoreFoldersAreReal(db))
        return names;
    std::vector<FolderEntry> entries;
    (void)fs.ListFolderEntries(db.BinFolder(), entries); // a folder that cannot be listed offers nothing to purge
    for (FolderEntry& e : entries)
        if (e.name.find('_') != std::string::npos && e.info.kind == FileKind::File)
            names.push_back(std::move(e.name));
    return names;
}

namespace {

// The names still looked for, found in each page in one pass over its text:
// a name holds "_", so each "_" of the text is tried as the end of the part
// of a name before its first "_", looked up in a table.
class CBinNameFinder {
public:
    explicit CBinNameFinder(const std::vector<std::string>& names)
    {
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string_view name = names[i];
            const size_t key = name.find('_');
            m_byKey[std::string(name.substr(0, key))].push_back(i);
            m_longestKey = std::max(m_longestKey, key);
        }
        m_found.assign(names.size(), false);
        m_left = names.size();
        m_names = &names;
    }
    bool AllFound() const { return m_left == 0; }
    bool Found(size_t i) const { return m_found[i]; }

    void Scan(std::string_view text)
    {
        for (size_t p = text.find('_'); p != std::string_view::npos && m_left; p = text.find('_', p + 1)) {
            for (size_t k = 0; k <= m_longestKey && k <= p; ++k) {
                auto it = m_byKey.find(text.substr(p - k, k));
                if (it == m_byKey.end())
                    continue;
                for (size_t i : it->second)
                    if (!m_found[i] && text.substr(p - k).starts_with((*m_names)[i]))
                        m_found[i] = true, --m_left;
            }
        }
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<size_t>, Hash, std::equal_to<>> m_byKey;
    size_t m_longestKey = 0;
    std::vector<bool> m_found;
    size_t m_left = 0;
    const std::vector<std::string>* m_names = nullptr;
};

} // namespace

namespace {

// The names of `names` that no live note's page names, found in one pass
// over the pages. Status PageUnreadable, with every such page listed, when a
// live note's page is there and cannot be read: it may name any of them.
CPurgeResult FindUnusedBinFiles(const CNoteDatabase& db, const std::vector<std::string>& names,
                                std::vector<std::string>& unused)
{
    CPurgeResult result;
    unused.clear();
    if (names.empty())
        return result;
    IFileSystem& fs = db.FileSystem();
    CBinNameFinder finder(names);
    for (const CNoteRecord& note : db.Notes()) {
        if (finder.AllFound())
            break; // nothing would be deleted, whatever the pages left hold
        if (note.m_deleted)
            continue;
        const std::string page = JoinPath(db.HtmlFolder(), LastPathComponent(note.m_fileName));
        std::string bytes;
        if (!fs.ReadFile(page, bytes)) {
            const std::string reason = fs.LastError();
            // A page that is not there names nothing; one that is there and
            // cannot be read (a disk error, a folder in its place) may name anything.
            FileInfo info;
            if (fs.Inspect(page, info) && info.kind == FileKind::Missing)
                continue;
            result.status = CPurgeResult::Status::PageUnreadable;
            result.unreadPages.push_back(page + ": " + reason);
            continue;
        }
        std::string text = DecodeUtf16File(bytes);
        std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
        // Links name files with blanks as "%20", other characters escaped
        // too, and "&" as "&amp;": look for a name in each form.
        std::string blanks = text;
        ReplaceAll(blanks, "%20", " ");
        finder.Scan(blanks);
        finder.Scan(PercentDecode(DecodeBasicEntities(text)));
    }
    // Once the pages read name every file, none would be deleted: what the
    // others hold cannot matter.
    if (finder.AllFound())
        return {};
    if (result.status != CPurgeResult::Status::Done)
        return result;
    for (size_t i = 0; i < names.size(); ++i)
        if (!finder.Found(i))
            unused.push_back(names[i]);
    return result;
}

// Deletes each of `unused` that is a file directly in the bin folder, never
// what a link there leads to; returns the names deleted.
std::vector<std::string> RemoveBinFiles(const CNoteDatabase& db, const std::vector<std::string>& unused)
{
    IFileSystem& fs = db.FileSystem();
    std::vector<std::string> removed;
    for (const std::string& name : unused) {
        FileInfo info;
        const std::string path = JoinPath(db.BinFolder(), LastPathComponent(name));
        if (fs.Inspect(path, info) && info.kind == FileKind::File && fs.RemoveFile(path))
            removed.push_back(name);
    }
    return removed;
}

} // namespace

CPurgeResult PurgeBinFiles(CNoteDatabase& db, std::vector<std::string> names)
{
    if (names.empty() || !StoreFoldersAreReal(db))
        return {};
    std::vector<std::string> unused;
    CPurgeResult result = FindUnusedBinFiles(db, names, unused);
    if (result)
        result.removedBinFiles = RemoveBinFiles(db, unused);
    return result;
}

std::string DescribeUnreadPages(const CPurgeResult& result)
{
    std::string text = result.unreadPages.size() == 1 ? "The page of a note could not be read:"
                                                      : "The pages of these notes could not be read:";
    constexpr size_t kShown = 10;
    for (size_t i = 0; i < result.unreadPages.size() && i < kShown; ++i)
        text += "\n" + result.unreadPages[i];
    if (result.unreadPages.size() > kShown)
        text += "\n... and " + std::to_string(result.unreadPages.size() - kShown) + " more";
    return text + "\n\nA page that cannot be read may use any file of the bin folder, so nothing was deleted.";
}

CPurgeResult PurgeNotes(CNoteDatabase& db, const std::vector<const CNoteRecord*>& notes)
{
    // Which bin files no live note uses is settled first: a live page that
    // cannot be read stops the purge before anything is deleted. The notes
    // purged are in the bin, never among the live ones read.
    std::vector<std::string> unusedBinFiles;
    const bool realFolders = StoreFoldersAreReal(db); // a linked folder's files are not the store's
    if (realFolders) {
        CPurgeResult found = FindUnusedBinFiles(db, CollectBinFiles(db), unusedBinFiles);
        if (!found)
            return found;
    }
    // The records leave the list for the rewrite, each remembering its place
    // (in list order), so that a failed rewrite puts every one back where it was.
    struct Purged {
        size_t at;
        std::unique_ptr<CNoteRecord> note;
    };
    std::vector<Purged> purged;
    const std::unordered_set<const CNoteRecord*> chosen(notes.begin(), notes.end());
    {
        std::vector<std::unique_ptr<CNoteRecord>> kept;
        kept.reserve(db.m_notes.size());
        for (size_t i = 0; i < db.m_notes.size(); ++i) {
            std::unique_ptr<CNoteRecord>& n = db.m_notes[i];
            if (n->m_deleted && chosen.contains(n.get()))
                purged.push_back({i, std::move(n)});
            else
                kept.push_back(std::move(n));
        }
        db.m_notes = std::move(kept);
    }
    // Files go only once the database no longer lists their notes; a note
    // whose files are gone must not be left behind in it.
    CPurgeResult result;
    if (!db.WriteDatabase()) {
        for (Purged& p : purged)
            db.m_notes.insert(db.m_notes.begin() + static_cast<std::ptrdiff_t>(p.at), std::move(p.note));
        result.status = CPurgeResult::Status::DatabaseNotWritten;
        return result;
    }
    for (const Purged& p : purged) {
        std::erase(db.m_sortedNotes, p.note.get());
        --db.m_deletedCount;
    }
    if (!purged.empty())
        db.ShowCounts(db.m_tabNoteCount);
    if (!realFolders)
        return result;
    IFileSystem& fs = db.FileSystem();
    for (const Purged& p : purged) {
        const CNoteRecord& note = *p.note;
        bool shared = std::any_of(db.m_notes.begin(), db.m_notes.end(),
                                  [&](const auto& n) { return n->m_fileName == note.m_fileName; });
        if (shared)
            continue;
        // The database no longer names them: a file that stays is only unused.
        (void)fs.RemoveFile(JoinPath(db.m_htmlFolder, LastPathComponent(note.m_fileName)));
        (void)fs.RemoveFile(db.TextPath(note));
    }
    result.removedBinFiles = RemoveBinFiles(db, unusedBinFiles);
    return result;
}
