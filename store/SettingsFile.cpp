// The settings file: options, window placement, tags and tabs.
#include <algorithm>
#include <cstdio>

#include "platform/IniFile.h"
#include "platform/ScreenMetrics.h"
#include "platform/TextCodec.h"
#include "store/NoteDatabase.h"

namespace {

// Only ScreenW and ScreenH change how a value is read: their default becomes the full screen size
// less 200 at read time, not the table's default.
enum class SettingKind { Int, ScreenW, ScreenH, Color, Text };

// Tag and tab entries are numbered keys: "tag_000", "tab_012", ...
bool IsNumberedKey(std::string_view key, std::string_view prefix)
{
    // The key must be strictly longer than the prefix, so "tag_" alone is rejected; the prefix
    // matches in any case, so "TAG_007" passes while "tag_count" fails the digit test.
    if (key.size() <= prefix.size() || !EqualsNoCase(key.substr(0, prefix.size()), prefix))
        return false;
    return std::all_of(key.begin() + static_cast<long>(prefix.size()), key.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// "%03u" pads to at least three digits: 7 gives "tag_007", 1234 gives "tag_1234".
std::string NumberedKey(const char* prefix, uint32_t i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%03u", prefix, i);
    return buf;
}

// Bad files can claim any count; no more entries than this are looked for.
constexpr int32_t kMaxEntries = 1000000;

// A negative value is written as its unsigned 32-bit value, so -1 is written as 4294967295.
void WriteValue(CIniFile& ini, const char* section, const char* key, int32_t v)
{
    ini.WriteUInt(section, key, static_cast<uint32_t>(v));
}
void WriteValue(CIniFile& ini, const char* section, const char* key, uint32_t v)
{
    ini.WriteUInt(section, key, v);
}
void WriteValue(CIniFile& ini, const char* section, const char* key, const std::string& v)
{
    ini.WriteString(section, key, v);
}

} // namespace

// Reopened whenever m_settingsPath no longer matches the open file's path; the replacement
// destroys the previous object, so references taken before a change of folder must not be kept.
CIniFile& CNoteDatabase::SettingsFile()
{
    if (!m_ini || m_ini->Path() != m_settingsPath)
        m_ini = std::make_unique<CIniFile>(m_settingsPath, *m_fs);
    return *m_ini;
}

// Width and height follow the ScreenW/ScreenH rule of ReadInt: on a 1920 by 1080 screen they
// become 1720 and 880.
void CNoteDatabase::ApplySettingDefaults()
{
    m_settings = CSettings();
    m_settings.SetWidth(m_screen->FullScreenWidth() - 200);
    m_settings.SetHeight(m_screen->FullScreenHeight() - 200);
}

// Every writer calls this first while m_settingsUnread is set, so an unreadable file is never
// overwritten with defaults.
bool CNoteDatabase::RefuseUnreadSettings()
{
    m_lastFailure = m_settingsPath + ": not written, since the settings, tags and tabs could not be read from it";
    return false;
}

bool CNoteDatabase::ReadSettings()
{
    CIniFile& ini = SettingsFile();
    CIniBatch batch(ini); // defaults written back go to disk in one rewrite

    // A file that is there and cannot be read is not an empty one: the
    // program runs on the defaults and writes none of them over it.
    m_settingsUnread = ini.Unreadable();
    // Tags and tabs of an earlier load are dropped too, so nothing from another folder remains.
    if (m_settingsUnread) {
        ApplySettingDefaults();
        m_tags.Clear();
        m_tabs.Clear();
        m_writtenTabCount = 0;
        m_lastFailure = m_settingsPath + ": " + (ini.ReadError().empty() ? "cannot be read" : ini.ReadError());
        return false;
    }

    // Defaults are written back for the keys that are missing, unless this
    // process may not write: it then reads them and leaves the file alone.
    const bool writeBack = WriteRefusal().empty();

    // One overload per member type, so each table row picks its reader.
    struct Reader {
        CNoteDatabase& db;
        CIniFile& ini;
        bool writeBack;
        int64_t ReadInt(const char* section, const char* key, SettingKind kind, int64_t def)
        {
            // -1 is the missing-key sentinel, so a stored -1 is also taken as missing and replaced
            // by the default.
            int32_t v = ini.GetInt(section, key, -1);
            if (v != -1)
                return v;
            if (kind == SettingKind::ScreenW)
                def = db.m_screen->FullScreenWidth() - 200;
            else if (kind == SettingKind::ScreenH)
                def = db.m_screen->FullScreenHeight() - 200;
            // Gathered by the batch, whose Commit reports the write.
            if (writeBack)
                (void)db.WriteIntSetting(section, key, static_cast<uint32_t>(def));
            // The default is returned even when the write-back is skipped or fails.
            return def;
        }
        void operator()(int32_t& m, const char* section, const char* key, SettingKind kind, int64_t def)
        {
            m = static_cast<int32_t>(ReadInt(section, key, kind, def));
        }
        void operator()(uint32_t& m, const char* section, const char* key, SettingKind kind, int64_t def)
        {
            m = static_cast<uint32_t>(ReadInt(section, key, kind, def));
        }
        // An empty string counts as missing and takes the default.
        void operator()(std::string& m, const char* section, const char* key, SettingKind, const char* def)
        {
            std::optional<std::string> v = ini.GetString(section, key);
            if (v && !v->empty()) {
                m = *v;
            } else {
                m = def;
                if (writeBack)
                    ini.WriteString(section, key, std::string_view(def));
            }
        }
    } read{*this, ini, writeBack};
// Each table row declares a value of the row's type, which picks the Reader overload; rank is
// unused here and orders the writes in WriteSettings.
#define QN_READ(section, key, name, kind, def, rank)                \
    {                                                              \
        settings_detail::kind value{};                             \
        read(value, section, key, SettingKind::kind, def);         \
        m_settings.Set##name(std::move(value));                    \
    }
    QN_SETTINGS(QN_READ)
#undef QN_READ

    // Tags.
    m_tags.Clear();
    // A missing count reads as zero tags.
    int32_t tagCount = ini.GetInt(kSectionTags, "tag_count", -1);
    if (tagCount == -1) {
        if (writeBack)
            ini.WriteUInt(kSectionTags, "Tag_count", 0);
        tagCount = 0;
    }
    // A negative count runs no iterations, and no count looks past kMaxEntries entries.
    for (int32_t i = 0; i < std::min(tagCount, kMaxEntries); ++i) {
        std::optional<std::string> entry = ini.GetString(kSectionTags, NumberedKey("tag_", static_cast<uint32_t>(i)));
        // Missing numbered entries are skipped, so gaps do not end the list.
        if (!entry)
            continue;
        // Split at the first comma: "Work,12" gives the name "Work" and the id 12; an entry
        // without a comma is dropped.
        size_t comma = entry->find(',');
        if (comma == std::string::npos)
            continue;
        m_tags.AddWithId(entry->substr(0, comma), ParseLeadingInt32(std::string_view(*entry).substr(comma + 1)));
    }

    // Tabs.
    m_tabs.Clear();
    // A missing or negative count becomes 0; m_writtenTabCount keeps the count as read.
    int32_t tabCount = std::max(ini.GetInt(kSectionTabs, "tab_count", -1), 0);
    m_writtenTabCount = tabCount;
    // The writes from here on are gathered by the batch, whose Commit reports them.
    auto readOrWrite = [&](const char* key) {
        const int32_t v = ini.GetInt(kSectionTabs, key, -1);
        if (v != -1)
            return v;
        if (writeBack)
            (void)WriteIntSetting(kSectionTabs, key, 0);
        return 0;
    };
    m_tabs.SetCurrent(readOrWrite("tab_current"));
    // Read as text because a note id is 64-bit, wider than GetInt's int32_t result.
    if (std::optional<std::string> note = ini.GetString(kSectionTabs, "default_tab_current_note");
        note && !note->empty())
        m_tabs.SetDefaultTabCurrentNote(ParseLeadingInt64(*note));
    else if (writeBack)
        (void)ReadDefaultTabCurrentNote(); // writes it back
    else
        m_tabs.SetDefaultTabCurrentNote(0);
    m_tabs.SetDefaultTabSort(readOrWrite("default_tab_sort"));
    m_tabs.SetSearchTabSort(readOrWrite("search_tab_sort"));

    // Set when any one entry carries the token, not each entry.
    bool sawSort = false, sawCurrent = false;
    for (int32_t i = 0; i < std::min(tabCount, kMaxEntries); ++i) {
        std::optional<std::string> entry = ini.GetString(kSectionTabs, NumberedKey("tab_", static_cast<uint32_t>(i)));
        if (!entry)
            continue;
        CTabRecord tab;
        bool named = false;
        size_t slot = 0;
        // Format "name,Cnote,Ssort,tag,tag...": "Inbox,C42,S1,3,7" gives name "Inbox", current
        // note 42, sort 1 and tag ids 3 and 7 in slots 0 and 1. The first non-empty token is
        // always the name, so a name starting with 'S' or 'C' is kept; ids beyond kTagSlots are
        // dropped.
        std::string_view rest = *entry;
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            std::string_view token = rest.substr(0, comma);
            // Without a comma the rest empties, ending the loop after this token.
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            if (token.empty())
                continue;
            if (!named) {
                tab.m_name = std::string(token);
                named = true;
            } else if (token.front() == 'S') {
                tab.m_sortOrder = ParseLeadingInt32(token.substr(1));
                sawSort = true;
            } else if (token.front() == 'C') {
                tab.m_currentNoteId = ParseLeadingInt64(token.substr(1));
                sawCurrent = true;
            } else if (slot < kTagSlots) {
                tab.m_tagIds[slot++] = ParseLeadingInt32(token);
            }
        }
        // An entry made only of commas has no name and adds no tab.
        if (named)
            m_tabs.Append(std::move(tab));
    }
    // Older files keep only names and tags in their tab entries: bring them up to date.
    if (writeBack && (tabCount == 0 || !sawSort || !sawCurrent))
        (void)WriteTabs();
    // The result reflects the defaults and tab entries written through the batch.
    return SettingsWritten(batch.Commit());
}

bool CNoteDatabase::WriteSettings()
{
    if (m_settingsUnread)
        return RefuseUnreadSettings();
    // Unreadable settings are checked before the write refusal, so their message wins.
    if (!WriteRefusal().empty())
        return RefusedWrite(m_settingsPath);
    struct Writer {
        int rank;
        void (*write)(CNoteDatabase&, CIniFile&);
    };
// Each row becomes a Writer whose lambda reads the getter and lets the getter's type pick the
// WriteValue overload.
#define QN_WRITER(section, key, name, kind, def, rank) \
    {rank, [](CNoteDatabase& db, CIniFile& ini) { WriteValue(ini, section, key, db.m_settings.name()); }},
    // Built once, on the first call; std::sort is not stable, so rows of equal rank can be written
    // in any order.
    static const std::vector<Writer> writers = [] {
        std::vector<Writer> w = {QN_SETTINGS(QN_WRITER)};
        std::sort(w.begin(), w.end(), [](const Writer& a, const Writer& b) { return a.rank < b.rank; });
        return w;
    }();
#undef QN_WRITER
    CIniFile& ini = SettingsFile();
    CIniBatch batch(ini);
    for (const Writer& w : writers)
        w.write(*this, ini);
    return SettingsWritten(batch.Commit());
}

bool CNoteDatabase::WriteTags()
{
    if (m_settingsUnread)
        return RefuseUnreadSettings();
    if (!WriteRefusal().empty())
        return RefusedWrite(m_settingsPath);
    CIniFile& ini = SettingsFile();
    CIniBatch batch(ini);
    // Identifiers can exceed the count, so every numbered entry an earlier
    // write made is cleared, not only those below the count.
    for (const std::string& key : ini.KeysOf(kSectionTags))
        if (IsNumberedKey(key, "tag_"))
            ini.DeleteKey(kSectionTags, key);
    // Entries are renumbered from 0 in list order; each tag's id travels in its value, so
    // renumbering changes no id.
    uint32_t i = 0;
    for (const CTagRecord& tag : m_tags)
        ini.WriteString(kSectionTags, NumberedKey("tag_", i++), tag.m_name + "," + std::to_string(tag.m_id));
    ini.WriteUInt(kSectionTags, "tag_count", static_cast<uint32_t>(m_tags.size()));
    return SettingsWritten(batch.Commit());
}

std::string CNoteDatabase::FormatTabEntry(const CTabRecord& tab) const
{
    // Inverse of the parse in ReadSettings: name "Inbox", note 42, sort 1 and slots {3, 7, 0} give
    // "Inbox,C42,S1,3,7".
    std::string v = tab.m_name + ",C" + std::to_string(tab.m_currentNoteId) + ",S" + std::to_string(tab.m_sortOrder);
    // Ids below 1 are empty slots and are left out, so the ids read back fill slots from 0.
    for (int32_t id : tab.m_tagIds)
        if (id >= 1)
            v += "," + std::to_string(id);
    return v;
}

bool CNoteDatabase::WriteTabs()
{
    if (m_settingsUnread)
        return RefuseUnreadSettings();
    if (!WriteRefusal().empty())
        return RefusedWrite(m_settingsPath);
    CIniFile& ini = SettingsFile();
    CIniBatch batch(ini);
    for (const std::string& key : ini.KeysOf(kSectionTabs))
        if (IsNumberedKey(key, "tab_"))
            ini.DeleteKey(kSectionTabs, key);
    uint32_t i = 0;
    for (const CTabRecord& tab : m_tabs)
        ini.WriteString(kSectionTabs, NumberedKey("tab_", i++), FormatTabEntry(tab));
    // Kept equal to the entries just written, as ReadSettings sets it to the count it read.
    m_writtenTabCount = static_cast<int32_t>(i);
    ini.WriteUInt(kSectionTabs, "tab_count", i);
    ini.WriteUInt(kSectionTabs, "tab_current", static_cast<uint32_t>(m_tabs.Current()));
    (void)WriteDefaultTabCurrentNote(); // gathered by the batch
    ini.WriteUInt(kSectionTabs, "default_tab_sort", static_cast<uint32_t>(m_tabs.DefaultTabSort()));
    ini.WriteUInt(kSectionTabs, "search_tab_sort", static_cast<uint32_t>(m_tabs.SearchTabSort()));
    return SettingsWritten(batch.Commit());
}

// A single write; called from ReadSettings it is gathered by that batch.
bool CNoteDatabase::WriteIntSetting(std::string_view section, std::string_view key, uint32_t value)
{
    if (m_settingsUnread)
        return RefuseUnreadSettings();
    if (!WriteRefusal().empty())
        return RefusedWrite(m_settingsPath);
    return SettingsWritten(SettingsFile().WriteUInt(section, key, value));
}

// A missing or empty value sets note 0 and returns the result of writing "0"; a present value
// returns true without a write.
bool CNoteDatabase::ReadDefaultTabCurrentNote()
{
    CIniFile& ini = SettingsFile();
    std::optional<std::string> v = ini.GetString(kSectionTabs, "default_tab_current_note");
    if (!v || v->empty()) {
        m_tabs.SetDefaultTabCurrentNote(0);
        return WriteDefaultTabCurrentNote();
    }
    m_tabs.SetDefaultTabCurrentNote(ParseLeadingInt64(*v));
    return true;
}

bool CNoteDatabase::WriteDefaultTabCurrentNote()
{
    if (m_settingsUnread)
        return RefuseUnreadSettings();
    if (!WriteRefusal().empty())
        return RefusedWrite(m_settingsPath);
    // Stored as decimal text to keep all 64 bits.
    const std::string note = std::to_string(m_tabs.DefaultTabCurrentNote());
    return SettingsWritten(SettingsFile().WriteString(kSectionTabs, "default_tab_current_note", note));
}

namespace {
constexpr const char* kSectionReminders = "reminders";
constexpr const char* kKeyLastCheck = "last_check";
} // namespace

std::optional<int64_t> CNoteDatabase::LastReminderCheck()
{
    std::optional<std::string> text = SettingsFile().GetString(kSectionReminders, kKeyLastCheck);
    // At most 18 digits, so std::stoll cannot overflow (the largest int64_t has 19); no sign is
    // accepted, so "12345" gives 12345 and "-5" or "12a" give no value.
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos || text->size() > 18)
        return std::nullopt;
    return std::stoll(*text);
}

bool CNoteDatabase::WriteLastReminderCheck(int64_t moment)
{
    if (m_settingsUnread)
        return RefuseUnreadSettings();
    if (!WriteRefusal().empty())
        return RefusedWrite(m_settingsPath);
    // A negative moment is written with its minus sign, which LastReminderCheck reads back as no
    // value.
    return SettingsWritten(SettingsFile().WriteString(kSectionReminders, kKeyLastCheck, std::to_string(moment)));
}
