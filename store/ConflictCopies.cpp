// Recognising the conflict copies synchronising tools leave beside a file
// that two machines changed between two synchronisations.
#include "store/ConflictCopies.h"

#include <algorithm>
#include <ctime>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "store/NoteDatabase.h"

namespace {

// Every predicate over a string in this file runs through here; an empty string passes, which is
// why IsDigits also checks the length.
bool AllOf(std::string_view s, bool (*accept)(char))
{
    return std::all_of(s.begin(), s.end(), accept);
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsDigits(std::string_view s, size_t n)
{
    return s.size() == n && AllOf(s, IsDigit);
}
// An extension as the tools cut it from the original name: from its last
// dot, so it holds no other dot; or none.
bool IsExtension(std::string_view s)
{
    // Accepts "" or a dot followed by at least one character with no second dot and no slash, so
    // ".htm" passes while "." and ".tar.gz" fail.
    return s.empty() || (s.size() > 1 && s.front() == '.' && s.find('.', 1) == std::string_view::npos &&
                         s.find('/') == std::string_view::npos);
}

// "YYYYMMDD" or "YYYY-MM-DD" to "YYYY-MM-DD"; empty when it is neither.
std::string DateOf(std::string_view s)
{
    // Only the digit and hyphen layout is checked, not whether the month or day exists; the
    // eight-digit form is rewritten with hyphens so both spellings sort alike.
    if (IsDigits(s, 8))
        return std::string(s.substr(0, 4)) + "-" + std::string(s.substr(4, 2)) + "-" + std::string(s.substr(6, 2));
    if (s.size() == 10 && s[4] == '-' && s[7] == '-' && IsDigits(s.substr(0, 4), 4) && IsDigits(s.substr(5, 2), 2) &&
        IsDigits(s.substr(8, 2), 2))
        return std::string(s);
    return {};
}
// "HHMMSS" to "HH:MM:SS"; empty when it is not that.
std::string TimeOf(std::string_view s)
{
    if (!IsDigits(s, 6))
        return {};
    return std::string(s.substr(0, 2)) + ":" + std::string(s.substr(2, 2)) + ":" + std::string(s.substr(4, 2));
}

// NAME.sync-conflict-YYYYMMDD-HHMMSS[-DEVICE].EXT
std::optional<CConflictName> Syncthing(std::string_view name)
{
    constexpr std::string_view kMarker = ".sync-conflict-";
    const size_t at = name.find(kMarker);
    // A marker at position 0 would leave no name in front of it, so the original would have no
    // stem.
    if (at == std::string_view::npos || at == 0)
        return std::nullopt;
    std::string_view rest = name.substr(at + kMarker.size());
    // The first 15 characters after the marker are 8 date digits, a hyphen and 6 time digits.
    if (rest.size() < 15 || rest[8] != '-')
        return std::nullopt;
    CConflictName n{SyncTool::Syncthing, {}, {}, DateOf(rest.substr(0, 8)), TimeOf(rest.substr(9, 6))};
    if (n.date.empty() || n.time.empty())
        return std::nullopt;
    rest.remove_prefix(15);
    if (!rest.empty() && rest.front() == '-') {
        // When no dot follows, find gives npos and min turns it into the end, so the device runs
        // to the end of the name.
        const size_t end = std::min(rest.find('.'), rest.size());
        n.device = std::string(rest.substr(1, end - 1));
        if (n.device.empty() || n.device.size() > 63 ||
            !AllOf(n.device, [](char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z'); }))
            return std::nullopt;
        rest.remove_prefix(end);
    }
    if (!IsExtension(rest))
        return std::nullopt;
    // For example "5.sync-conflict-<8 digits>-<6 digits>-AB12.txt" gives device "AB12" and
    // original "5.txt": the text before the marker plus the extension.
    n.original = std::string(name.substr(0, at)) + std::string(rest);
    return n;
}

// NAME (conflicted copy [USER ]YYYY-MM-DD HHMMSS).EXT
std::optional<CConflictName> Nextcloud(std::string_view name)
{
    constexpr std::string_view kMarker = " (conflicted copy ";
    const size_t at = name.find(kMarker);
    if (at == std::string_view::npos || at == 0)
        return std::nullopt;
    std::string_view rest = name.substr(at + kMarker.size());
    // The last ")" closes the marker, since only an extension, which holds no ")", may follow it.
    const size_t close = rest.rfind(')');
    if (close == std::string_view::npos || !IsExtension(rest.substr(close + 1)))
        return std::nullopt;
    const std::string_view inner = rest.substr(0, close);
    // The last 17 characters of the inner text are "YYYY-MM-DD HHMMSS" (10 + 1 + 6); the blank
    // sits 7 from the end.
    if (inner.size() < 17 || inner[inner.size() - 7] != ' ')
        return std::nullopt;
    const std::string_view user = inner.substr(0, inner.size() - 17);
    // A user part, when present, is at least one character plus the blank that separates it from
    // the date.
    if (!user.empty() && (user.back() != ' ' || user.size() < 2))
        return std::nullopt;
    CConflictName n{SyncTool::Nextcloud, {}, {}, DateOf(inner.substr(inner.size() - 17, 10)),
                    TimeOf(inner.substr(inner.size() - 6))};
    if (n.date.empty() || n.time.empty())
        return std::nullopt;
    n.original = std::string(name.substr(0, at)) + std::string(rest.substr(close + 1));
    return n;
}

// NAME (HOST's conflicted copy YYYY-MM-DD[ (N)]).EXT
std::optional<CConflictName> Dropbox(std::string_view name)
{
    // Each marker spelling is tried in turn; the first one found decides, and a bad layout after
    // it returns nothing rather than trying the other.
    for (std::string_view marker : {std::string_view("'s conflicted copy "),
                                     std::string_view("\xE2\x80\x99s conflicted copy ")}) {
        const size_t at = name.find(marker);
        if (at == std::string_view::npos)
            continue;
        // The nearest " (" before the marker opens the host; open 0 would leave no original stem,
        // and open + 2 >= at an empty host.
        const size_t open = name.rfind(" (", at);
        if (open == std::string_view::npos || open == 0 || open + 2 >= at)
            return std::nullopt;
        std::string_view rest = name.substr(at + marker.size());
        CConflictName n{SyncTool::Dropbox, {}, std::string(name.substr(open + 2, at - open - 2)),
                        rest.size() >= 10 ? DateOf(rest.substr(0, 10)) : std::string(), {}};
        if (n.date.empty())
            return std::nullopt;
        // Safe even when fewer than 10 characters remain, because DateOf then returned empty and
        // the function has already left.
        rest.remove_prefix(10);
        if (rest.size() > 2 && rest[0] == ' ' && rest[1] == '(') { // " (N)": a second conflict the same day
            const size_t end = rest.find(')');
            // end < 3 requires at least one digit between " (" and ")".
            if (end == std::string_view::npos || end < 3 || !AllOf(rest.substr(2, end - 2), IsDigit))
                return std::nullopt;
            rest.remove_prefix(end + 1);
        }
        if (rest.empty() || rest.front() != ')' || !IsExtension(rest.substr(1)))
            return std::nullopt;
        // For example "7 (HOST's conflicted copy YYYY-MM-DD (2)).htm" gives host "HOST" and
        // original "7.htm".
        n.original = std::string(name.substr(0, open)) + std::string(rest.substr(1));
        return n;
    }
    return std::nullopt;
}

// NAME-HOST.EXT
std::optional<CConflictName> OneDrive(std::string_view name)
{
    // The extension starts at the last dot, or is empty; the host starts after the first dash in
    // the rest.
    const size_t dot = std::min(name.rfind('.'), name.size());
    const std::string_view base = name.substr(0, dot);
    const size_t dash = base.find('-');
    if (dash == std::string_view::npos || dash == 0)
        return std::nullopt;
    const std::string_view host = base.substr(dash + 1);
    // The host is 1 to 15 upper-case letters, digits or hyphens, neither starting nor ending with
    // a hyphen and not all digits; "12-PC1.htm" gives host "PC1" and original "12.htm".
    if (host.empty() || host.size() > 15 || host.front() == '-' || host.back() == '-' || AllOf(host, IsDigit) ||
        !AllOf(host, [](char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || c == '-'; }))
        return std::nullopt;
    // No date or time is in this naming, so When and SortKey fall back to the file's modification
    // time.
    CConflictName n{SyncTool::OneDrive, std::string(base.substr(0, dash)) + std::string(name.substr(dot)),
                    std::string(host), {}, {}};
    return n;
}

// The tools' patterns, the strictest first.
constexpr struct {
    // Order matters: OneDrive's loose "NAME-HOST" shape would also claim many names the stricter
    // patterns parse, so it is tried last.
    std::optional<CConflictName> (*parse)(std::string_view);
} kPatterns[] = {{Syncthing}, {Nextcloud}, {Dropbox}, {OneDrive}};

// A page's or its text's name: "<NoteId>.htm" or "<NoteId>.txt".
std::optional<std::pair<ConflictKind, NoteId>> PageOriginal(std::string_view original)
{
    // 5 characters is one digit plus ".htm"; 22 allows at most 18 digits, which always fit an
    // int64 for ParseLeadingInt64.
    if (original.size() < 5 || original.size() > 22)
        return std::nullopt;
    const std::string_view stem = original.substr(0, original.size() - 4);
    const std::string_view ext = original.substr(original.size() - 4);
    if (stem.empty() || !AllOf(stem, IsDigit) || (ext != ".htm" && ext != ".txt"))
        return std::nullopt;
    return std::make_pair(ext == ".htm" ? ConflictKind::Page : ConflictKind::PageText, ParseLeadingInt64(stem));
}

std::optional<ConflictKind> StoreOriginal(std::string_view original, const std::string& alarmFileName)
{
    // Exact, case-sensitive comparisons against the database, settings and alarm file names.
    if (original == std::string(CNoteDatabase::kAppName) + ".db")
        return ConflictKind::Database;
    if (original == std::string(CNoteDatabase::kAppName) + ".ini")
        return ConflictKind::Settings;
    if (original == alarmFileName)
        return ConflictKind::Alarms;
    return std::nullopt;
}

std::string LocalStamp(int64_t moment, const char* format)
{
    std::tm local{};
    char text[32] = "";
    // When the moment cannot be converted, the buffer keeps its empty initial text and "" is
    // returned.
    if (ToLocalTime(moment, local))
        std::strftime(text, sizeof text, format, &local);
    return text;
}

// When the copy arose, in an order that sorts.
std::string SortKey(const CConflictCopy& c)
{
    // Both branches yield "YYYY-MM-DD HH:MM:SS", so string order is time order; a named date
    // without a time counts as midnight.
    if (!c.naming.date.empty())
        return c.naming.date + " " + (c.naming.time.empty() ? "00:00:00" : c.naming.time);
    return LocalStamp(c.modified, "%Y-%m-%d %H:%M:%S");
}

void Collect(IFileSystem& fs, const std::string& folder, bool pages, const std::string& alarmFileName,
             std::vector<CConflictCopy>& found)
{
    std::vector<FolderEntry> entries;
    // A folder that cannot be listed adds nothing, and `found` keeps what earlier calls put there.
    if (!fs.ListFolderEntries(folder, entries))
        return;
    for (const FolderEntry& e : entries) {
        if (e.info.kind != FileKind::File)
            continue;
        const std::optional<CConflictName> naming = ParseConflictName(e.name);
        if (!naming)
            continue;
        CConflictCopy copy;
        // `pages` chooses what an original must be: a note page or its text in the html folder, or
        // one of the store's own files otherwise.
        if (pages) {
            const auto original = PageOriginal(naming->original);
            if (!original)
                continue;
            copy.kind = original->first;
            copy.noteId = original->second;
        } else {
            const std::optional<ConflictKind> kind = StoreOriginal(naming->original, alarmFileName);
            if (!kind)
                continue;
            copy.kind = *kind;
        }
        copy.path = JoinPath(folder, e.name);
        copy.originalPath = JoinPath(folder, naming->original);
        copy.naming = *naming;
        copy.modified = e.info.modified.seconds;
        // The loosest pattern counts only beside its original.
        FileInfo original;
        // Because a dash in an ordinary name fits the OneDrive shape, such a copy is kept only
        // when its original exists as a plain file.
        if (naming->tool == SyncTool::OneDrive &&
            (!fs.Inspect(copy.originalPath, original) || original.kind != FileKind::File))
            continue;
        found.push_back(std::move(copy));
    }
}

} // namespace

const char* SyncToolName(SyncTool tool)
{
    switch (tool) {
    case SyncTool::Syncthing: return "Syncthing";
    case SyncTool::Nextcloud: return "Nextcloud";
    case SyncTool::Dropbox: return "Dropbox";
    case SyncTool::OneDrive: return "OneDrive";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

const char* ConflictKindName(ConflictKind kind)
{
    switch (kind) {
    case ConflictKind::Database: return "database";
    case ConflictKind::Settings: return "settings";
    case ConflictKind::Alarms: return "reminders";
    case ConflictKind::Page: return "page";
    case ConflictKind::PageText: return "text";
    }
    return "?";
}

std::optional<CConflictName> ParseConflictName(std::string_view name)
{
    // Only a bare file name is parsed: a slash means a path, which no pattern describes.
    if (name.empty() || name.find('/') != std::string_view::npos)
        return std::nullopt;
    for (const auto& pattern : kPatterns)
        if (std::optional<CConflictName> n = pattern.parse(name); n && !n->original.empty())
            return n;
    return std::nullopt;
}

std::string CConflictCopy::When() const
{
    if (naming.date.empty())
        return LocalStamp(modified, "%Y-%m-%d");
    // Time is cut to "HH:MM"; a Dropbox name has a date only, and a OneDrive name neither, so the
    // modification day is shown.
    return naming.time.empty() ? naming.date : naming.date + " " + naming.time.substr(0, 5);
}

std::vector<CConflictCopy> FindConflictCopies(IFileSystem& fs, const std::string& storageFolder,
                                              const std::string& alarmFileName)
{
    std::vector<CConflictCopy> found;
    Collect(fs, storageFolder, false, alarmFileName, found);
    // Not through a link: an html folder that leads elsewhere holds nothing of ours.
    FileInfo html;
    const std::string htmlFolder = JoinPath(storageFolder, "html");
    if (fs.Inspect(htmlFolder, html) && html.kind == FileKind::Folder)
        Collect(fs, htmlFolder, true, alarmFileName, found);
    // Each key is computed once, not on every comparison, and ties fall back to the path so the
    // order is the same on each run.
    std::vector<std::pair<std::string, CConflictCopy>> keyed;
    keyed.reserve(found.size());
    for (CConflictCopy& c : found)
        keyed.emplace_back(SortKey(c), std::move(c));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.path < b.second.path;
    });
    found.clear();
    for (auto& [key, c] : keyed)
        found.push_back(std::move(c));
    return found;
}

// Decides from the text of the path alone: no file is inspected, so the OneDrive original check of
// Collect does not apply here.
bool IsConflictCopyPath(const std::string& storageFolder, const std::string& alarmFileName, const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::string folder = path.substr(0, slash);
    const std::optional<CConflictName> naming = ParseConflictName(std::string_view(path).substr(slash + 1));
    if (!naming)
        return false;
    // The folder must equal the storage folder or its html subfolder exactly as strings, as
    // JoinPath forms it.
    if (folder == storageFolder)
        return StoreOriginal(naming->original, alarmFileName).has_value();
    return folder == JoinPath(storageFolder, "html") && PageOriginal(naming->original).has_value();
}
