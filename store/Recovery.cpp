// Rebuilding the note database from the note files.
#include <algorithm>
#include <charconv>
#include <set>

#include "platform/FileSystem.h"
#include "platform/FileTimes.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"
#include "store/NoteDatabase.h"

namespace {

bool EndsWithHtm(std::string_view name)
{
    return name.size() > 4 && EqualsNoCase(name.substr(name.size() - 4), ".htm");
}

// The NoteId a file name carries: the decimal number of "<NoteId>.htm",
// written the way the program names note files (no sign but "-", no
// leading zero).
bool NoteIdFromFileName(std::string_view name, NoteId& id)
{
    std::string_view digits = name.substr(0, name.size() - 4);
    if (name.substr(name.size() - 4) != ".htm" || digits.empty())
        return false;
    std::string_view magnitude = digits.front() == '-' ? digits.substr(1) : digits;
    if (magnitude.empty() || (magnitude.size() > 1 && magnitude.front() == '0') ||
        !std::all_of(magnitude.begin(), magnitude.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

// A name the database file can hold in its file-name field.
bool StorableFileName(std::string_view name)
{
    return name.find_first_of(",\r\n") == std::string_view::npos && TrimWhite(name).size() == name.size();
}

} // namespace

bool CNoteDatabase::RecoverNotes()
{
    // A folder that cannot be listed is not an empty one: the database
    // stays as it is rather than be rewritten without notes.
    std::vector<std::string> names;
    if (!m_fs->ListFolder(m_htmlFolder, names))
        return Failed(m_htmlFolder);
    m_sortedNotes.clear();
    m_notes.clear();
    m_totalCount = 0;
    m_deletedCount = 0;

    std::erase_if(names, [this](const std::string& name) {
        return !EndsWithHtm(name) || !StorableFileName(name) || m_fs->IsFolder(JoinPath(m_htmlFolder, name));
    });
    if (names.empty())
        m_messages->ShowMessage("Unable to recover any notes", "Recovery Message", MsgButtons::Ok,
                                MsgIcon::Information);

    // NoteIds name a note's files and key its reminder: a file named after
    // its NoteId keeps it, and the others take their creation time, moved on
    // past any NoteId already taken.
    std::set<NoteId> taken;
    std::vector<bool> named(names.size());
    std::vector<NoteId> ids(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        if (NoteIdFromFileName(names[i], ids[i]) && taken.insert(ids[i]).second)
            named[i] = true;

    for (size_t i = 0; i < names.size(); ++i) {
        FileTimes times;
        if (!GetFileTimes(JoinPath(m_htmlFolder, names[i]), times))
            continue;
        auto note = std::make_unique<CNoteRecord>();
        note->m_fileName = names[i];
        if (!named[i]) {
            ids[i] = times.created;
            while (!taken.insert(ids[i]).second)
                ++ids[i];
        }
        note->m_noteId = ids[i];
        note->m_modified = times.modified;
        note->m_height = 100;
        note->m_priority = m_defaultPriority;
        ++m_totalCount;
        m_notes.push_back(std::move(note));
    }

    // Newest first; notes created in the same second keep the order found.
    std::stable_sort(m_notes.begin(), m_notes.end(),
                     [](const auto& a, const auto& b) { return a->m_noteId > b->m_noteId; });
    int position = 0;
    for (auto& note : m_notes)
        note->m_title = "Recovered Note: " + std::to_string(++position);
    // Rebuilding is what the user asks for when the database cannot be read.
    m_databaseUnread = false;
    if (!WriteDatabase())
        return false;
    m_start = StoreStart::DatabaseThere;
    return true;
}
