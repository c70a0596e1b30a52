// Deleting notes, undelete and purge of deleted notes, and the purge of unused bin files.
#include "store/DeletedNotes.h"

#include <algorithm>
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

bool IsDeletedNoteOf(CNoteDatabase& db, const CNoteRecord* note)
{
    return note && note->m_deleted &&
           std::any_of(db.m_notes.begin(), db.m_notes.end(), [note](const auto& n) { return n.get() == note; });
}

} // namespace

DeleteResult DeleteNote(CNoteDatabase& db, std::string_view noteUrl)
{
    CNoteRecord* note = db.FindNoteByUrl(noteUrl);
    if (!note)
        return DeleteResult::NotLive;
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

std::vector<CNoteRecord*> DeletedNotes(CNoteDatabase& db)
{
    std::vector<CNoteRecord*> out;
    for (auto& note : db.m_notes)
        if (note->m_deleted)
            out.push_back(note.get());
    return out;
}

bool UndeleteNotes(CNoteDatabase& db, const std::vector<CNoteRecord*>& notes)
{
    // Only the deleted marks go into the file; the rest follows a rewrite that happened.
    std::vector<std::pair<CNoteRecord*, uint8_t>> undeleted; // with the mark each had
    for (CNoteRecord* note : notes) {
        if (!IsDeletedNoteOf(db, note))
            continue; // a note named twice is live by its second time
        undeleted.emplace_back(note, note->m_deleted);
        note->m_deleted = 0;
    }
    if (!db.WriteDatabase()) {
        for (auto [note, mark] : undeleted)
            note->m_deleted = mark;
        return false;
    }
    for (auto& note : db.m_notes)
        note->m_searchHit = 0;
    for (const auto& entry : undeleted) {
        CNoteRecord* note = entry.first;
        note->m_searchHit = 1;
        db.LinkAlarm(*note); // deleted notes were read without their reminders
        --db.m_deletedCount;
        ++db.m_totalCount;
    }
    return true;
}

std::vector<std::string> CollectBinFiles(CNoteDatabase& db)
{
    IFileSystem& fs = db.FileSystem();
    std::vector<std::string> names;
    (void)fs.ListFolder(db.m_binFolder, names); // a folder that cannot be listed offers nothing to purge
    std::erase_if(names, [&](const std::string& name) {
        return name.find('_') == std::string::npos || fs.IsFolder(JoinPath(db.m_binFolder, name));
    });
    return names;
}

std::vector<std::string> PurgeBinFiles(CNoteDatabase& db, std::vector<std::string> names)
{
    IFileSystem& fs = db.FileSystem();
    for (const auto& note : db.m_notes) {
        if (names.empty())
            break;
        if (note->m_deleted)
            continue;
        std::string bytes;
        if (!fs.ReadFile(JoinPath(db.m_htmlFolder, note->m_fileName), bytes))
            continue; // an unreadable page names nothing
        std::string text = DecodeUtf16File(bytes);
        std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
        // Links name files with blanks as "%20", other characters escaped
        // too, and "&" as "&amp;": look for a name in each form.
        std::string blanks = text;
        ReplaceAll(blanks, "%20", " ");
        const std::string decoded = PercentDecode(DecodeBasicEntities(text));
        std::erase_if(names, [&](const std::string& name) {
            return blanks.find(name) != std::string::npos || decoded.find(name) != std::string::npos;
        });
    }
    std::vector<std::string> removed;
    for (const std::string& name : names)
        if (fs.RemoveFile(JoinPath(db.m_binFolder, name)))
            removed.push_back(name);
    return removed;
}

bool PurgeNotes(CNoteDatabase& db, const std::vector<CNoteRecord*>& notes)
{
    std::vector<std::string> binFiles = CollectBinFiles(db);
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
    if (!db.WriteDatabase()) {
        for (Purged& p : purged)
            db.m_notes.insert(db.m_notes.begin() + static_cast<std::ptrdiff_t>(p.at), std::move(p.note));
        return false;
    }
    for (const Purged& p : purged) {
        std::erase(db.m_sortedNotes, p.note.get());
        --db.m_deletedCount;
    }
    if (!purged.empty())
        db.ShowCounts(db.m_tabNoteCount);
    IFileSystem& fs = db.FileSystem();
    for (const Purged& p : purged) {
        const CNoteRecord& note = *p.note;
        bool shared = std::any_of(db.m_notes.begin(), db.m_notes.end(),
                                  [&](const auto& n) { return n->m_fileName == note.m_fileName; });
        if (shared)
            continue;
        // The database no longer names them: a file that stays is only unused.
        (void)fs.RemoveFile(JoinPath(db.m_htmlFolder, note.m_fileName));
        (void)fs.RemoveFile(db.TextPath(note));
    }
    if (!binFiles.empty())
        PurgeBinFiles(db, std::move(binFiles));
    return true;
}
