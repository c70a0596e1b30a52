#include "reminders/AlarmList.h"

#include <algorithm>
#include <charconv>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "reminders/AlarmSchedule.h"
#include "store/NoteDatabase.h"

namespace {

// "%-2d": the number left-aligned in two characters.
void AppendNumber(std::string& out, int64_t value, size_t width = 2)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    size_t len = static_cast<size_t>(r.ptr - buf);
    out.append(buf, len);
    if (len < width)
        out.append(width - len, ' ');
}

// Text fields run to the end of their line: a line break or NUL inside one
// would cut the record in two, so it is written as a blank.
void AppendTextField(std::string& out, std::string_view text)
{
    for (char c : text)
        out += (c == '\r' || c == '\n' || c == '\0') ? ' ' : c;
}

// A text field ends at a NUL, as it does where the file is written from C
// strings: a NUL kept here would be written back as a blank, which the next
// read trims, so a damaged file would change again at every save.
std::string_view TextField(std::string_view token)
{
    return TrimWhite(token.substr(0, token.find('\0')));
}

} // namespace

std::string FormatAlarmLine(const CAlarmRecord& r)
{
    // "%I64d,%-2d,%-2d,%I64d,%-2d,%-2d,%-2d,%-2d,%I64d,%s,%s\r\n"
    std::string out;
    AppendNumber(out, r.m_noteId, 0);
    out += ',';
    AppendNumber(out, r.m_eventType);
    out += ',';
    AppendNumber(out, r.m_notify);
    out += ',';
    AppendNumber(out, r.m_oneTime, 0);
    out += ',';
    AppendNumber(out, r.m_repeatYearly ? 1 : 0);
    out += ',';
    AppendNumber(out, r.m_hour);
    out += ',';
    AppendNumber(out, r.m_minute);
    out += ',';
    AppendNumber(out, r.m_weekdays);
    out += ',';
    AppendNumber(out, r.m_handledUntil, 0);
    out += ',';
    AppendTextField(out, r.m_email);
    out += ',';
    AppendTextField(out, r.m_sound);
    out += "\r\n";
    return out;
}

std::unique_ptr<CAlarmRecord> ParseAlarmLine(std::string_view line)
{
    auto r = std::make_unique<CAlarmRecord>();
    size_t pos = 0;
    for (int field = 1; field <= 11; ++field) {
        // Fields are a few characters long: found by a plain walk, where a
        // library search would cost more to set up than to run.
        size_t comma = pos;
        while (comma < line.size() && line[comma] != ',')
            ++comma;
        // A number is read past the blanks before it and stops at the first
        // character that is no digit: only the text fields need trimming.
        const std::string_view token = line.substr(pos, comma - pos);
        switch (field) {
        case 1: r->m_noteId = ParseLeadingInt64(token); break;
        case 2: r->m_eventType = ParseLeadingInt32(token); break;
        case 3: r->m_notify = static_cast<uint8_t>(ParseLeadingInt32(token)); break;
        case 4: r->m_oneTime = ParseLeadingInt64(token); break;
        case 5: r->m_repeatYearly = ParseLeadingInt32(token) != 0; break;
        case 6: r->m_hour = static_cast<uint8_t>(ParseLeadingInt32(token)); break;
        case 7: r->m_minute = static_cast<uint8_t>(ParseLeadingInt32(token)); break;
        case 8: r->m_weekdays = static_cast<uint8_t>(ParseLeadingInt32(token)); break;
        case 9: r->m_handledUntil = ParseLeadingInt64(token); break;
        case 10: r->m_email = std::string(TextField(token)); break;
        case 11: r->m_sound = std::string(TextField(token)); break;
        }
        if (comma == line.size())
            break;
        pos = comma + 1;
    }
    return r;
}

CAlarmList::CAlarmList(IClock& clock, IFileSystem& fs) : m_clock(&clock), m_fs(&fs) {}

CAlarmList::CAlarmList() : CAlarmList(DefaultClock(), DefaultFileSystem()) {}

CAlarmList::~CAlarmList() = default;

void CAlarmList::LoadAlarms(const std::string& storageFolder)
{
    FreeAlarms();
    // Mostly there already; without it the reminders stay, only silent. A
    // list that may not write makes nothing either.
    if (m_writesRefused.empty())
        (void)m_fs->CreateFolder(JoinPath(storageFolder, "wav"));
    m_path = JoinPath(storageFolder, kFileName);

    // Every record is scheduled as of one moment, so the local-time
    // conversions they share are made once.
    CLocalTimeBatch batch;
    // Room for about as many records as the file has lines, so that neither
    // the list nor its index grows again and again (a guess on the low side:
    // growing once more costs less than a table much larger than needed).
    FileStamp stamp;
    if (m_fs->Stat(m_path, stamp) && stamp.size > 0) {
        constexpr int64_t kLineBytes = 128; // a record with a short mail address, in UTF-16
        const size_t lines = static_cast<size_t>(std::min<int64_t>(stamp.size / kLineBytes, 1 << 22));
        m_alarms.reserve(lines);
        m_index.Reserve(lines);
    }
    // Each record goes into the index a few lines after it was read, its
    // slot fetched meanwhile; records still go in in the order of the file.
    constexpr size_t kAhead = 8;
    std::unique_ptr<CAlarmRecord> waiting[kAhead];
    size_t lineCount = 0;
    auto insert = [this](std::unique_ptr<CAlarmRecord>& record) {
        if (record)
            (void)InsertAlarm(std::move(record)); // a second line for a note, or one for none, is dropped
    };
    CUtf16LineDecoder decoder([&](std::string_view raw) {
        std::string_view line = TrimWhite(raw);
        if (line.empty())
            return;
        std::unique_ptr<CAlarmRecord>& slot = waiting[lineCount++ % kAhead];
        insert(slot);
        slot = ParseAlarmLine(line);
        m_index.Prefetch(slot->m_noteId);
    });
    // Decoded piece by piece, never held whole; the first bytes tell where
    // the text starts (after the byte-order mark).
    constexpr size_t kHead = 512;
    std::string head;
    bool started = false;
    const bool read = m_fs->ReadFilePieces(m_path, [&](std::string_view piece) {
        if (started) {
            decoder.Feed(piece);
            return;
        }
        head.append(piece);
        if (head.size() < kHead)
            return;
        started = true;
        decoder.Feed(std::string_view(head).substr(Utf16TextStart(head)));
    });
    if (!read) {
        FreeAlarms(); // a file that broke off part-way leaves the list empty, as one that cannot be opened
        return;
    }
    if (!started)
        decoder.Feed(std::string_view(head).substr(Utf16TextStart(head)));
    decoder.Finish();
    for (size_t i = 0; i < kAhead; ++i)
        insert(waiting[(lineCount + i) % kAhead]);
}

CAlarmRecord* CAlarmList::FindAlarm(NoteId noteId)
{
    CAlarmRecord* const* found = m_index.Find(noteId);
    return found ? *found : nullptr;
}

CAlarmRecord* CAlarmList::InsertAlarm(std::unique_ptr<CAlarmRecord> record)
{
    if (!record || record->m_noteId == 0)
        return nullptr;
    CAlarmRecord* listed = record.get();
    if (!m_index.Insert(listed->m_noteId, listed))
        return nullptr; // the note has one already
    m_alarms.push_back(std::move(record));
    ScheduleAlarm(*listed, m_clock->Now());
    return listed;
}

bool CAlarmList::InsertAlarm(CAlarmRecord& listed)
{
    if (FindAlarm(listed.m_noteId) != &listed)
        return false;
    ScheduleAlarm(listed, m_clock->Now());
    return true;
}

void CAlarmList::ScheduleFrom(int64_t moment)
{
    CLocalTimeBatch batch;
    for (const auto& record : m_alarms)
        ScheduleAlarm(*record, moment);
}

bool CAlarmList::RemoveAlarm(NoteId noteId, CNoteDatabase& notes)
{
    CAlarmRecord* record = FindAlarm(noteId);
    if (!record)
        return false;
    notes.UnlinkAlarm(*record);
    (void)m_index.Erase(noteId);
    auto it = std::find_if(m_alarms.begin(), m_alarms.end(), [record](const auto& r) { return r.get() == record; });
    m_alarms.erase(it);
    return true;
}

bool CAlarmList::SaveAlarms()
{
    if (m_path.empty()) {
        m_lastFailure = std::string(kFileName) + ": no storage folder was loaded";
        return false;
    }
    if (!m_writesRefused.empty()) {
        m_lastFailure = m_path + ": " + m_writesRefused;
        return false;
    }
    std::string text;
    text.reserve(m_alarms.size() * 64);
    for (const auto& record : m_alarms)
        text += FormatAlarmLine(*record);
    if (m_fs->WriteFileAtomic(m_path, EncodeUtf16File(text)))
        return true;
    m_lastFailure = m_path + ": " + m_fs->LastError();
    return false;
}

void CAlarmList::FreeAlarms()
{
    m_index.Clear();
    m_alarms.clear();
}
