// Reading and writing the note database file: one line per note, UTF-16LE
// after FF FE, fields padded so that none is ever empty.
#include <algorithm>
#include <charconv>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "store/AlarmRecord.h"
#include "store/NoteDatabase.h"

namespace {

// "%-<width>s": the text, then blanks up to `width` UTF-16 code units.
void AppendLeft(std::string& line, std::string_view utf8, size_t width)
{
    line += utf8;
    size_t units = Utf16Length(utf8);
    if (units < width)
        line.append(width - units, ' ');
}

// "%-<width>d"
void AppendInt(std::string& line, int64_t value, size_t width)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    size_t len = static_cast<size_t>(r.ptr - buf);
    line.append(buf, len);
    if (len < width)
        line.append(width - len, ' ');
}

// "%02d"
void AppendInt02(std::string& line, int32_t value)
{
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    size_t len = static_cast<size_t>(r.ptr - buf);
    if (len < 2)
        line += '0';
    line.append(buf, len);
}

// True when SanitizeTitleForDatabase would change the title.
bool NeedsSanitizing(std::string_view title)
{
    std::string_view t = TrimWhite(title);
    if (!t.empty() && (t.front() == '#' || t.front() == ';'))
        return true;
    for (char c : title)
        if (c == ',' || c == '\r' || c == '\n' || c == '\0')
            return true;
    return false;
}

} // namespace

std::string SanitizeTitleForDatabase(std::string_view title)
{
    std::string out;
    out.reserve(title.size());
    bool first = true; // before the first character the reader keeps
    for (char c : title) {
        if (c == ',')
            out += "\xE2\x80\x9A"; // U+201A SINGLE LOW-9 QUOTATION MARK
        else if (c == '\r' || c == '\n' || c == '\0')
            out += ' ';
        else if (first && c == '#')
            out += "\xEF\xBC\x83"; // U+FF03 FULLWIDTH NUMBER SIGN: the line must not read as a comment
        else if (first && c == ';')
            out += "\xEF\xBC\x9B"; // U+FF1B FULLWIDTH SEMICOLON
        else
            out += c;
        first = first && (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' || c == '\0');
    }
    return out;
}

void CNoteDatabase::ParseNoteLine(std::string_view line)
{
    auto note = std::make_unique<CNoteRecord>();
    note->m_height = 100;
    note->m_noteId = note->m_modified = m_clock->Now();
    note->m_priority = m_defaultPriority;

    bool haveFileName = false;
    int field = 0;
    size_t pos = 0;
    while (field < 12) {
        while (pos < line.size() && (line[pos] == ',' || line[pos] == '\n'))
            ++pos;
        if (pos >= line.size())
            break;
        size_t end = pos;
        while (end < line.size() && line[end] != ',' && line[end] != '\n')
            ++end;
        std::string_view token = TrimWhite(line.substr(pos, end - pos));
        pos = end;
        switch (++field) {
        case 1: note->m_title = std::string(token); break;
        case 2: {
            std::string_view name = LastPathComponent(token);
            if (!name.empty()) {
                note->m_fileName = name;
                haveFileName = true;
            }
            break;
        }
        case 3: note->m_height = static_cast<uint32_t>(ParseLeadingInt32(token)); break;
        case 4: note->m_deleted = ParseLeadingInt32(token) != 0; break;
        case 5: note->m_noteId = ParseLeadingInt64(token); break;
        case 6: note->m_modified = ParseLeadingInt64(token); break;
        case 7: note->m_reserved = ParseLeadingInt32(token) != 0; break;
        case 8: note->m_collapsed = ParseLeadingInt32(token) != 0; break;
        case 9: note->m_editable = ParseLeadingInt32(token) != 0; break;
        case 10: {
            int kept = 0;
            size_t p = 0;
            while (kept < kTagSlots && p < token.size()) {
                size_t dash = token.find('-', p);
                if (dash == std::string_view::npos)
                    dash = token.size();
                std::string_view piece = token.substr(p, dash - p);
                p = dash + 1;
                if (piece.empty())
                    continue;
                const int32_t id = ParseLeadingInt32(piece);
                if (id == 0) // an empty slot, the common case
                    continue;
                // Without the settings file no tag is known: a note keeps its
                // own, so that rewriting the database does not drop them.
                const bool known = m_settingsUnread ||
                                   (m_knownTagIds.empty()
                                        ? m_tags.Find(id) != nullptr
                                        : std::binary_search(m_knownTagIds.begin(), m_knownTagIds.end(), id));
                if (known)
                    note->m_tagIds[static_cast<size_t>(kept++)] = id;
            }
            break;
        }
        case 11: note->m_priority = static_cast<uint8_t>(ParseLeadingInt32(token) & 0xFF); break;
        case 12: note->m_hasAlarm = ParseLeadingInt32(token); break;
        }
    }
    if (haveFileName)
        AppendNote(std::move(note));
}

void CNoteDatabase::LinkAlarm(CNoteRecord& note)
{
    if (note.m_hasAlarm == 0)
        return;
    if (CAlarmRecord* alarm = m_alarms->FindAlarm(note.m_noteId)) {
        note.m_alarm = alarm;
        note.m_alarmActive = alarm->IsActive();
    }
}

bool CNoteDatabase::ReadDatabaseFile()
{
    // Tag identifiers are checked against a sorted list, not by walking the tags.
    m_knownTagIds.clear();
    for (const CTagRecord& tag : m_tags)
        m_knownTagIds.push_back(tag.m_id);
    std::sort(m_knownTagIds.begin(), m_knownTagIds.end());
    struct CForget {
        std::vector<int32_t>& ids;
        ~CForget() { ids.clear(); }
    } forget{m_knownTagIds};
    // Room for every note at once: a line is never shorter than its padded fields.
    constexpr int64_t kShortestLineBytes = 2 * 120;
    if (FileStamp stamp; m_fs->Stat(m_databasePath, stamp) && stamp.size > 0)
        m_notes.reserve(static_cast<size_t>(stamp.size / kShortestLineBytes));

    // A read that failed part-way leaves none of the notes it had read, nor their counts.
    auto readOrForget = [this] {
        if (ReadDatabaseLines())
            return true;
        m_notes.clear();
        m_awaitingAlarm.clear();
        m_totalCount = m_deletedCount = 0;
        return false;
    };
    if (readOrForget())
        return true;
    const std::string readError = m_fs->LastError();
    FileInfo where;
    const bool surelyMissing = m_fs->Inspect(m_databasePath, where) && where.kind == FileKind::Missing;
    if (m_fs->Exists(m_databasePath) || (!surelyMissing && !WriteRefusal().empty())) {
        m_lastFailure = m_databasePath + ": " + readError;
    } else if (!WriteRefusal().empty()) {
        // The first start, seen by a process that may not write: no notes,
        // and the file is left for one that may to make.
        return true;
    } else {
        // The first start: an empty database.
        if (m_fs->CreateNewFile(m_databasePath, kUtf16Bom) && readOrForget())
            return true;
        Failed(m_databasePath);
    }
    m_databaseUnread = true;
    return false;
}

bool CNoteDatabase::ReadDatabaseLines()
{
    CUtf16LineDecoder decoder([this](std::string_view raw) {
        std::string_view line = TrimWhite(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            return;
        // The blanks that pad an empty title belong to the first field; with
        // them trimmed away the file name would be read as the title.
        ParseNoteLine(raw);
    });
    // The file is decoded piece by piece, never held whole. Its first bytes
    // tell where the text starts (after the byte-order mark).
    constexpr size_t kHead = 512;
    std::string head;
    bool started = false;
    auto sink = [&](std::string_view piece) {
        if (!started) {
            head.append(piece);
            if (head.size() < kHead)
                return;
            started = true;
            decoder.Feed(std::string_view(head).substr(Utf16TextStart(head)));
            return;
        }
        decoder.Feed(piece);
    };
    if (!m_fs->ReadFilePieces(m_databasePath, sink))
        return false;
    if (!started)
        decoder.Feed(std::string_view(head).substr(Utf16TextStart(head)));
    decoder.Finish();
    return true;
}

void CNoteDatabase::AppendNoteLine(std::string& out, const CNoteRecord& n) const
{
    // The line is put together in UTF-8 and encoded once.
    static thread_local std::string line;
    line.clear();
    // "%-40s,%-15s,%-4d,%-3d,%I64d,%I64d,%-3d,%-3d,%-3d,%02d-%02d-%02d-%02d-%02d,%-2d,%-2d\r\n"
    if (NeedsSanitizing(n.m_title))
        AppendLeft(line, SanitizeTitleForDatabase(n.m_title), 40);
    else
        AppendLeft(line, n.m_title, 40);
    line += ',';
    AppendLeft(line, n.m_fileName, 15);
    line += ',';
    AppendInt(line, static_cast<int32_t>(n.m_height), 4);
    line += ',';
    AppendInt(line, n.m_deleted, 3);
    line += ',';
    AppendInt(line, n.m_noteId, 0);
    line += ',';
    AppendInt(line, n.m_modified, 0);
    line += ',';
    AppendInt(line, n.m_reserved, 3);
    line += ',';
    AppendInt(line, n.m_collapsed, 3);
    line += ',';
    AppendInt(line, n.m_editable, 3);
    line += ',';
    for (int i = 0; i < kTagSlots; ++i) {
        if (i > 0)
            line += '-';
        AppendInt02(line, n.m_tagIds[static_cast<size_t>(i)]);
    }
    line += ',';
    AppendInt(line, n.m_priority, 2);
    line += ',';
    AppendInt(line, n.m_hasAlarm, 2);
    line += "\r\n";
    AppendUtf16Le(out, line);
}

bool CNoteDatabase::RefuseUnreadDatabase()
{
    if (m_start == StoreStart::MissingWithCopy || m_start == StoreStart::MissingWithNoteFiles)
        m_lastFailure = m_databasePath + ": not made, since it is missing from a store that has notes; put its copy "
                                         "back or rebuild it from the note files first";
    else
        m_lastFailure = m_databasePath + ": not written, since the notes could not be read from it";
    return false;
}

bool CNoteDatabase::RefuseMissingDatabase()
{
    m_databaseUnread = true;
    m_lastFailure = m_databasePath + ": missing, while " +
                    (m_start == StoreStart::MissingWithCopy
                         ? m_databasePath + ".sav, its copy from the last start, holds notes"
                         : m_htmlFolder + " holds note pages");
    return false;
}

bool CNoteDatabase::RefusedWrite(const std::string& path)
{
    m_lastFailure = path + ": " + WriteRefusal();
    return false;
}

bool CNoteDatabase::WriteDatabase()
{
    if (m_databaseUnread)
        return RefuseUnreadDatabase();
    if (!WriteRefusal().empty())
        return RefusedWrite(m_databasePath);
    // The file is made and written a piece at a time, never held whole.
    constexpr size_t kPiece = 256 * 1024;
    const bool written = m_fs->WriteFileAtomicPieces(m_databasePath, [this](const IFileSystem::PieceWriter& write) {
        std::string piece;
        piece.reserve(kPiece + 4096);
        piece.append(kUtf16Bom);
        // Live notes first, then the deleted ones, each in list order.
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& note : m_notes) {
                if ((note->m_deleted != 0) != (pass == 1))
                    continue;
                AppendNoteLine(piece, *note);
                if (piece.size() >= kPiece) {
                    if (!write(piece))
                        return false;
                    piece.clear();
                }
            }
        }
        return piece.empty() || write(piece);
    });
    return written || Failed(m_databasePath);
}
