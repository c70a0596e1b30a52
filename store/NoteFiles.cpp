// Note file names, the page of a new note, and CreateNote.
#include <cstdio>
#include <unordered_set>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"
#include "store/NoteDatabase.h"
#include "store/StoreUrl.h"

std::string ColorToHtml(uint32_t color)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return buf;
}

std::string CNoteDatabase::NoteFilePath(NoteId id) const
{
    return JoinPath(m_htmlFolder, std::to_string(id) + ".htm");
}

std::string CNoteDatabase::NoteUrl(std::string_view fileName) const
{
    std::string path;
    path.reserve(m_htmlFolder.size() + 1 + fileName.size());
    path += m_htmlFolder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += fileName;
    return FileUrlFromPath(path);
}

std::string CNoteDatabase::TextPathFor(std::string_view fileName) const
{
    std::string_view stem = fileName.size() >= 4 ? fileName.substr(0, fileName.size() - 4) : fileName;
    std::string path;
    path.reserve(m_htmlFolder.size() + stem.size() + 5);
    path += m_htmlFolder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += stem;
    path += ".txt";
    return path;
}

std::string CNoteDatabase::BinFolderUrl() const
{
    return FileUrlFromPath(m_binFolder);
}

std::string CNoteDatabase::NewNoteHtml() const
{
    const CSettings& s = m_settings;
    std::string html =
        "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\r\n"
        "<STYLE type=text/css>body{background: ";
    html += ColorToHtml(s.BackgroundColor());
    html += "; color: ";
    html += ColorToHtml(s.FontColor());
    html += "; font-family: \"";
    html += s.FontName();
    html += "\"; font-size: ";
    html += std::to_string(s.FontSize());
    html += "pt;}p{margin-bottom: 0; margin-top: 0;}</STYLE></head>\r\n"
            "<BODY leftMargin=4 topMargin=2 marginheight=\"0\" marginwidth=\"0\">\r\n</html>";
    return html;
}

const CNoteRecord* CNoteDatabase::CreateNote(const CNoteRecord& tmpl, bool append)
{
    if (m_databaseUnread) {
        RefuseUnreadDatabase(); // a note the database cannot list would be lost
        return nullptr;
    }
    if (!WriteRefusal().empty()) {
        RefusedWrite(m_databasePath);
        return nullptr;
    }
    const int64_t now = m_clock->Now();
    // The page starts with the byte-order mark so that every reader, the HTML
    // engine included, knows it is UTF-16.
    const std::string bytes = EncodeUtf16File(NewNoteHtml());

    // The first ten seconds from now are the natural names; beyond them the
    // search goes on, since a new note must never take an existing note's file.
    constexpr int kMaxCandidates = 100000;
    NoteId id = 0;
    bool created = false, failed = false;
    // Past the natural names the notes' ids are looked up in a set, not by
    // walking every note for every candidate.
    std::unordered_set<NoteId> takenIds;
    auto taken = [&](int i, NoteId candidate) {
        if (i < kMaxNoteIdCandidates)
            return FindNoteById(candidate) != nullptr;
        if (takenIds.empty()) {
            takenIds.reserve(m_notes.size());
            for (const auto& note : m_notes)
                takenIds.insert(note->m_noteId);
        }
        return takenIds.count(candidate) != 0;
    };
    for (int i = 0; i < kMaxCandidates && !created && !failed; ++i) {
        if (now > INT64_MAX - i)
            break; // the clock's range is used up
        NoteId candidate = now + i;
        std::string path = NoteFilePath(candidate);
        if (m_fs->Exists(path) || taken(i, candidate))
            continue;
        if (m_fs->CreateNewFile(path, bytes)) {
            id = candidate;
            created = true;
        } else if (!m_fs->Exists(path)) {
            Failed(path); // the folder cannot be written
            failed = true;
        }
    }
    if (!created) {
        if (!failed)
            m_lastFailure = m_htmlFolder + ": no free name for a new note file";
        m_messages->ShowMessage("Unable to create new note file", "Message", MsgButtons::Ok, MsgIcon::Information);
        return nullptr;
    }

    auto note = std::make_unique<CNoteRecord>();
    note->m_fileName = std::to_string(id) + ".htm";
    note->m_title = tmpl.m_title;
    note->m_height = tmpl.m_height;
    note->m_reserved = tmpl.m_reserved;
    note->m_tagIds = tmpl.m_tagIds;
    note->m_deleted = 0;
    note->m_noteId = note->m_modified = id;
    note->m_collapsed = 0;
    note->m_searchHit = 0;
    note->m_editable = 1;
    note->m_priority = m_defaultPriority;
    note->m_hasAlarm = 0;
    note->m_alarm = nullptr;
    note->m_alarmActive = 0;

    CNoteRecord* result = note.get();
    if (append)
        m_notes.push_back(std::move(note));
    else
        m_notes.insert(m_notes.begin(), std::move(note));
    if (!WriteDatabase()) {
        // Taken back whole: a note the database does not list would be lost
        // at the next start, its file taken for a recovered note.
        std::erase_if(m_notes, [result](const auto& n) { return n.get() == result; });
        (void)m_fs->RemoveFile(NoteFilePath(id)); // made a moment ago; a file left over is only unused
        return nullptr;
    }
    ++m_totalCount;
    ShowCounts(m_tabNoteCount + 1);
    return result;
}

bool CNoteDatabase::AddNotes(std::vector<std::unique_ptr<CNoteRecord>> notes)
{
    if (notes.empty())
        return true;
    if (m_databaseUnread)
        return RefuseUnreadDatabase();
    if (!WriteRefusal().empty())
        return RefusedWrite(m_databasePath);
    std::unordered_set<NoteId> ids;
    ids.reserve(m_notes.size() + notes.size());
    for (const auto& note : m_notes)
        ids.insert(note->m_noteId);
    for (const auto& note : notes) {
        if (!ids.insert(note->m_noteId).second) {
            m_lastFailure = NoteFilePath(note->m_noteId) + ": the NoteId is taken";
            return false;
        }
    }
    const size_t added = notes.size();
    std::vector<std::unique_ptr<CNoteRecord>> list;
    list.reserve(m_notes.size() + added);
    for (auto& note : notes) {
        note->m_deleted = 0;
        note->m_alarm = nullptr;
        note->m_alarmActive = 0;
        list.push_back(std::move(note));
    }
    for (auto& note : m_notes)
        list.push_back(std::move(note));
    m_notes = std::move(list);
    if (!WriteDatabase()) {
        // Taken back whole: the records stand first, and none points anywhere.
        m_notes.erase(m_notes.begin(), m_notes.begin() + static_cast<std::ptrdiff_t>(added));
        return false;
    }
    m_sortedNotes.clear();
    m_totalCount += static_cast<int32_t>(added);
    ShowCounts(m_tabNoteCount);
    return true;
}
