// Reading and writing the note database file: one line per note, UTF-16LE
// after FF FE, fields padded so that none is ever empty.
#include <charconv>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "reminders/AlarmRecord.h"
#include "store/NoteDatabase.h"

namespace {

// Appends ASCII text as UTF-16LE.
void AppendAscii16(std::string& out, std::string_view ascii)
{
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
}

void AppendPadding16(std::string& out, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        out += ' ';
        out += '\0';
    }
}

// "%-<width>s": the text, then blanks up to `width` UTF-16 code units.
void AppendLeft16(std::string& out, std::string_view utf8, size_t width)
{
    AppendUtf16Le(out, utf8);
    size_t units = Utf16Length(utf8);
    if (units < width)
        AppendPadding16(out, width - units);
}

// "%-<width>d"
void AppendInt16(std::string& out, int64_t value, size_t width)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    size_t len = static_cast<size_t>(r.ptr - buf);
    AppendAscii16(out, std::string_view(buf, len));
    if (len < width)
        AppendPadding16(out, width - len);
}

// "%02d"
void AppendInt02_16(std::string& out, int32_t value)
{
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    size_t len = static_cast<size_t>(r.ptr - buf);
    if (len < 2)
        AppendAscii16(out, "0");
    AppendAscii16(out, std::string_view(buf, len));
}

// A file name from the database names a file inside the html folder and
// nothing else: only its last path component is kept.
std::string_view ConfineFileName(std::string_view name)
{
    size_t cut = name.find_last_of("/\\");
    if (cut != std::string_view::npos)
        name = name.substr(cut + 1);
    if (name == "." || name == "..")
        return {};
    return name;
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

void CNoteDatabase::SetNotePaths(CNoteRecord& note, std::string fileName) const
{
    note.m_url = NoteUrl(fileName);
    note.m_textPath = TextPathFor(fileName);
    note.m_fileName = std::move(fileName);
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
        size_t end = line.find_first_of(",\n", pos);
        if (end == std::string_view::npos)
            end = line.size();
        std::string_view token = TrimWhite(line.substr(pos, end - pos));
        pos = end;
        switch (++field) {
        case 1: note->m_title = std::string(token); break;
        case 2: {
            std::string_view name = ConfineFileName(token);
            if (!name.empty()) {
                SetNotePaths(*note, std::string(name));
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
                int32_t id = ParseLeadingInt32(piece);
                if (id != 0 && FindTag(id))
                    note->m_tagIds[static_cast<size_t>(kept++)] = id;
            }
            break;
        }
        case 11: note->m_priority = static_cast<uint8_t>(ParseLeadingInt32(token) & 0xFF); break;
        case 12: note->m_hasAlarm = ParseLeadingInt32(token); break;
        }
    }
    if (!haveFileName)
        return;
    if (note->m_deleted) {
        ++m_deletedCount;
    } else {
        if (note->m_hasAlarm != 0) {
            if (CAlarmRecord* alarm = m_alarms->FindAlarm(note->m_noteId)) {
                note->m_alarm = alarm;
                note->m_alarmActive = alarm->IsActive();
            }
        }
        ++m_totalCount;
    }
    m_notes.push_back(std::move(note));
}

bool CNoteDatabase::ReadDatabaseFile()
{
    std::string bytes;
    if (!m_fs->ReadFile(m_databasePath, bytes)) {
        if (m_fs->Exists(m_databasePath) || !m_fs->CreateNewFile(m_databasePath, kUtf16Bom) ||
            !m_fs->ReadFile(m_databasePath, bytes)) {
            m_notes.clear();
            return false;
        }
    }
    std::string text = DecodeUtf16File(bytes);
    bytes.clear();
    bytes.shrink_to_fit();
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t nl = rest.find('\n');
        std::string_view raw = rest.substr(0, nl);
        std::string_view line = TrimWhite(raw);
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        // The blanks that pad an empty title belong to the first field; with
        // them trimmed away the file name would be read as the title.
        ParseNoteLine(raw);
    }
    return true;
}

void CNoteDatabase::AppendNoteLine(std::string& out, const CNoteRecord& n) const
{
    // "%-40s,%-15s,%-4d,%-3d,%I64d,%I64d,%-3d,%-3d,%-3d,%02d-%02d-%02d-%02d-%02d,%-2d,%-2d\r\n"
    AppendLeft16(out, SanitizeTitleForDatabase(n.m_title), 40);
    AppendAscii16(out, ",");
    AppendLeft16(out, n.m_fileName, 15);
    AppendAscii16(out, ",");
    AppendInt16(out, static_cast<int32_t>(n.m_height), 4);
    AppendAscii16(out, ",");
    AppendInt16(out, n.m_deleted, 3);
    AppendAscii16(out, ",");
    AppendInt16(out, n.m_noteId, 0);
    AppendAscii16(out, ",");
    AppendInt16(out, n.m_modified, 0);
    AppendAscii16(out, ",");
    AppendInt16(out, n.m_reserved, 3);
    AppendAscii16(out, ",");
    AppendInt16(out, n.m_collapsed, 3);
    AppendAscii16(out, ",");
    AppendInt16(out, n.m_editable, 3);
    AppendAscii16(out, ",");
    for (int i = 0; i < kTagSlots; ++i) {
        if (i > 0)
            AppendAscii16(out, "-");
        AppendInt02_16(out, n.m_tagIds[static_cast<size_t>(i)]);
    }
    AppendAscii16(out, ",");
    AppendInt16(out, n.m_priority, 2);
    AppendAscii16(out, ",");
    AppendInt16(out, n.m_hasAlarm, 2);
    AppendAscii16(out, "\r\n");
}

bool CNoteDatabase::WriteDatabase()
{
    std::string out;
    out.reserve(2 + m_notes.size() * 260);
    out.append(kUtf16Bom);
    // Live notes first, then the deleted ones, each in list order.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& note : m_notes)
            if ((note->m_deleted != 0) == (pass == 1))
                AppendNoteLine(out, *note);
    return m_fs->WriteFileAtomic(m_databasePath, out);
}
