#include "platform/IniFile.h"

#include <charconv>

#include "platform/TextCodec.h"

struct CIniFile::Line {
    std::string raw;    // the text as read, used while the line is unchanged
    std::string key;    // empty for comments and blank lines
    std::string value;
    bool isKey = false;
    bool deleted = false;
};

struct CIniFile::Section {
    std::string name;   // as first written
    bool hasHeader = false;
    std::string headerRaw;
    std::vector<Line> lines;
    std::unordered_map<std::string, size_t> keyIndex; // lower-case key -> first live line
    size_t deletedLines = 0;        // lines marked deleted, dropped at the next insertion
    bool mayHaveDuplicates = false; // the file named a key twice
};

namespace {

// Drops the deleted lines of a section and indexes its keys again.
template <class LineT>
void Compact(std::vector<LineT>& lines, std::unordered_map<std::string, size_t>& keyIndex)
{
    std::erase_if(lines, [](const LineT& l) { return l.deleted; });
    keyIndex.clear();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].isKey)
            keyIndex.try_emplace(ToLowerAscii(lines[i].key), i);
}

} // namespace

CIniFile::CIniFile(std::string path, IFileSystem& fs) : m_path(std::move(path)), m_fs(fs) {}
CIniFile::~CIniFile() = default;

void CIniFile::Refresh()
{
    if (m_batchDepth > 0 && m_loaded)
        return;
    FileStamp stamp;
    bool exists = m_fs.Stat(m_path, stamp);
    if (m_loaded && stamp == m_stamp)
        return;
    std::string bytes;
    m_unreadable = false;
    m_readError.clear();
    if (exists && !m_fs.ReadFile(m_path, bytes)) {
        bytes.clear();
        std::string reason = m_fs.LastError();
        // A folder in its place, or a file removed since, holds nothing to keep.
        if (m_fs.Exists(m_path) && !m_fs.IsFolder(m_path)) {
            m_unreadable = true;
            m_readError = std::move(reason);
        }
    }
    std::string text;
    if (bytes.size() >= 2 && bytes.substr(0, 2) == kUtf16Bom)
        text = Utf16LeToUtf8(std::string_view(bytes).substr(2));
    else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        text = bytes.substr(3);
    else if (IsValidUtf8(bytes))
        text = std::move(bytes);
    else
        text = Windows1252ToUtf8(bytes);
    Parse(text);
    // No file on disk has the empty stamp, so an unreadable one is read again next time.
    m_stamp = exists && !m_unreadable ? stamp : FileStamp{};
    m_loaded = true;
}

void CIniFile::Parse(std::string_view text)
{
    m_sections.clear();
    m_sectionIndex.clear();
    m_sections.push_back(std::make_unique<Section>());
    Section* current = m_sections.back().get();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view rawLine = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        if (!rawLine.empty() && rawLine.back() == '\r')
            rawLine.remove_suffix(1);
        std::string_view t = TrimWhite(rawLine);
        if (!t.empty() && t.front() == '[') {
            size_t close = t.find(']');
            std::string name(TrimWhite(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
            auto sec = std::make_unique<Section>();
            sec->name = name;
            sec->hasHeader = true;
            sec->headerRaw = std::string(rawLine);
            current = sec.get();
            m_sectionIndex.try_emplace(ToLowerAscii(name), current); // the first of duplicates wins
            m_sections.push_back(std::move(sec));
            continue;
        }
        Line line;
        line.raw = std::string(rawLine);
        size_t eq = t.find('=');
        if (eq != std::string_view::npos && !t.empty() && t.front() != ';') {
            line.isKey = true;
            line.key = std::string(TrimWhite(t.substr(0, eq)));
            line.value = std::string(TrimWhite(t.substr(eq + 1)));
            if (!current->keyIndex.try_emplace(ToLowerAscii(line.key), current->lines.size()).second)
                current->mayHaveDuplicates = true;
        }
        current->lines.push_back(std::move(line));
    }
}

CIniFile::Section* CIniFile::FindSection(std::string_view name)
{
    auto it = m_sectionIndex.find(ToLowerAscii(TrimWhite(name)));
    return it == m_sectionIndex.end() ? nullptr : it->second;
}

std::optional<std::string> CIniFile::GetString(std::string_view section, std::string_view key)
{
    Refresh();
    Section* sec = FindSection(section);
    if (!sec)
        return std::nullopt;
    auto it = sec->keyIndex.find(ToLowerAscii(TrimWhite(key)));
    if (it == sec->keyIndex.end())
        return std::nullopt;
    std::string v = sec->lines[it->second].value;
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.substr(1, v.size() - 2);
    return v;
}

int32_t CIniFile::GetInt(std::string_view section, std::string_view key, int32_t missing)
{
    std::optional<std::string> v = GetString(section, key);
    if (!v)
        return missing;
    std::string_view s = *v;
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    uint32_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint32_t>(s[i] - '0'); // wraps as the Windows reader does
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

bool CIniFile::WriteString(std::string_view section, std::string_view key, std::optional<std::string_view> value)
{
    Refresh();
    std::string secName(TrimWhite(section));
    std::string keyName(TrimWhite(key));
    Section* sec = FindSection(secName);
    if (!sec) {
        if (!value)
            return true; // nothing to delete
        auto created = std::make_unique<Section>();
        created->name = secName;
        created->hasHeader = true;
        created->headerRaw = "[" + secName + "]";
        sec = created.get();
        m_sectionIndex.emplace(ToLowerAscii(secName), sec);
        m_sections.push_back(std::move(created));
    }
    std::string lowerKey = ToLowerAscii(keyName);
    auto it = sec->keyIndex.find(lowerKey);
    if (!value) {
        if (it == sec->keyIndex.end())
            return true;
        const size_t at = it->second;
        sec->lines[at].deleted = true;
        ++sec->deletedLines;
        sec->keyIndex.erase(it);
        // A later duplicate of the key becomes visible, as in the Windows file.
        for (size_t i = at + 1; sec->mayHaveDuplicates && i < sec->lines.size(); ++i) {
            const Line& l = sec->lines[i];
            if (l.isKey && !l.deleted && EqualsNoCase(l.key, keyName)) {
                sec->keyIndex.emplace(lowerKey, i);
                break;
            }
        }
    } else if (it != sec->keyIndex.end()) {
        Line& l = sec->lines[it->second];
        if (l.value == *value)
            return m_batchDepth > 0 || !m_dirty || Commit();
        l.value = std::string(*value);
        l.raw = l.key + "=" + l.value;
    } else {
        Line l;
        l.isKey = true;
        l.key = keyName;
        l.value = std::string(*value);
        l.raw = l.key + "=" + l.value;
        // Deleted lines go first, so that a rewrite of many keys stays linear.
        if (sec->deletedLines > 0) {
            Compact(sec->lines, sec->keyIndex);
            sec->deletedLines = 0;
        }
        // New keys go after the last non-blank line of the section; only
        // blank lines, never keys, stand after that point.
        size_t at = sec->lines.size();
        while (at > 0 && !sec->lines[at - 1].isKey && TrimWhite(sec->lines[at - 1].raw).empty())
            --at;
        sec->lines.insert(sec->lines.begin() + static_cast<long>(at), std::move(l));
        sec->keyIndex.emplace(lowerKey, at);
    }
    m_dirty = true;
    if (m_batchDepth > 0)
        return true;
    return Commit();
}

bool CIniFile::WriteUInt(std::string_view section, std::string_view key, uint32_t value)
{
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return WriteString(section, key, std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

std::vector<std::string> CIniFile::KeysOf(std::string_view section)
{
    Refresh();
    std::vector<std::string> keys;
    if (Section* sec = FindSection(section))
        for (const Line& l : sec->lines)
            if (l.isKey && !l.deleted)
                keys.push_back(l.key);
    return keys;
}

std::string CIniFile::Serialize() const
{
    std::string out;
    for (const auto& sec : m_sections) {
        if (sec->hasHeader)
            out += sec->headerRaw + "\r\n";
        for (const Line& l : sec->lines) {
            if (l.deleted)
                continue;
            out += l.raw;
            out += "\r\n";
        }
    }
    return out;
}

bool CIniFile::Commit()
{
    // What is in memory is not what the file holds: writing it would lose the rest.
    bool ok = !m_unreadable && m_fs.WriteFileAtomic(m_path, EncodeUtf16File(Serialize()));
    m_dirty = false;
    if (ok) {
        // A stamp that cannot be read is empty, and the next read parses the file again.
        (void)m_fs.Stat(m_path, m_stamp);
    } else {
        m_loaded = false; // read the file as it really is next time
    }
    return ok;
}

CIniBatch::CIniBatch(CIniFile& ini) : m_ini(ini)
{
    m_ini.Refresh();
    ++m_ini.m_batchDepth;
}

CIniBatch::~CIniBatch()
{
    Commit();
}

bool CIniBatch::Commit()
{
    if (m_done)
        return true;
    m_done = true;
    if (--m_ini.m_batchDepth > 0 || !m_ini.m_dirty)
        return true;
    return m_ini.Commit();
}
