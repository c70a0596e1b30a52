/*
 * Stages an import in a temporary folder beside the store and moves it into the store only at
 * commit. CImportSession takes a snapshot of the database (folders, page names, NoteIds, titles)
 * when it is built. Read runs Begin, which makes the staging folders, marks NoteIds already used
 * by files, and collects the fingerprints of existing pages; it then runs the format's reader,
 * which gathers files through CNoteFiles and stages each note with AddNote. Commit renames the
 * staged files into the store and adds the tags and note records, undoing what it did if a step
 * fails. Read must come first and only once; any Fail discards the staging area, and the
 * destructor discards anything left uncommitted.
 */
#include "exchange/ImportSession.h"

#include <libxml/parser.h>

#include <algorithm>

#include "exchange/ImportHtml.h"
#include "exchange/ImportReaders.h"
#include "exchange/ThumbnailWorker.h"
#include "notes/InsertHtml.h"
#include "notes/JpegThumbnail.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"
#include "store/NoteDatabase.h"
#include "store/StoreUrl.h"

namespace {

// The size of each read and write when CopyIn copies a file.
constexpr size_t kCopyPiece = 256 * 1024;
// The latest second a NoteId takes: the end of year 9999.
constexpr int64_t kLatestId = 253402300799;
// The page head read for a fingerprint: the meta element comes right after the style.
constexpr size_t kHeadBytes = 8192;

// The NoteId that names a store file: "<digits>.htm", "<digits>.txt", "<digits>_...".
std::optional<NoteId> IdOfStoreName(std::string_view name)
{
    // Takes at most 18 digits so the number fits an int64, and they must be followed by "_" or be
    // exactly "<digits>.htm" or "<digits>.txt". So "123_a.jpg" gives 123, while "123", "123.html"
    // and "x12.htm" give none.
    size_t digits = 0;
    while (digits < name.size() && digits < 18 && name[digits] >= '0' && name[digits] <= '9')
        ++digits;
    if (digits == 0 || digits == name.size())
        return std::nullopt;
    const std::string_view rest = name.substr(digits);
    if (rest.front() != '_' && rest != ".htm" && rest != ".txt")
        return std::nullopt;
    return ParseLeadingInt64(name.substr(0, digits));
}

// `name` cut to at most `limit` bytes, not inside a UTF-8 sequence.
std::string CutUtf8(std::string_view name, size_t limit)
{
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on a lead byte. For
    // "ab" followed by the two bytes C3 A9 with limit 3, name[3] is A9, so end falls back to 2 and
    // the result is "ab".
    if (name.size() <= limit)
        return std::string(name);
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return std::string(name.substr(0, end));
}

std::string LowerName(std::string_view name)
{
    return ToLowerAscii(name);
}

bool IsJpegName(std::string_view name)
{
    // The extension is what follows the last dot, compared without regard to case: "A.JPEG" is a
    // JPEG name, "a.jpg.txt" is not.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view ext = name.substr(dot + 1);
    return EqualsNoCase(ext, "jpg") || EqualsNoCase(ext, "jpeg");
}

// A tag name the settings file can hold: "name,id" is split at the first
// comma, and a line break would end the entry.
std::string SafeTagName(std::string_view name)
{
    // Control characters become spaces. The result is cut to 200 bytes and trimmed; an empty
    // result means TagsFor drops the tag.
    std::string out;
    for (char c : ValidUtf8(TrimWhite(name))) {
        if (c == ',')
            out += "\xE2\x80\x9A"; // U+201A, as titles have it
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            out += ' ';
        else
            out += c;
    }
    return std::string(TrimWhite(CutUtf8(out, 200)));
}

// Titles compare as the database holds them (a comma as U+201A), letter case ignored.
std::string TitleKey(std::string_view title)
{
    return ToLowerAscii(TrimWhite(SanitizeTitleForDatabase(TrimWhite(title))));
}

// The progress used after Read returns: it ignores progress reports and never cancels.
class CNullProgress : public IExchangeProgress {
public:
    void OnNote(const std::string&, int64_t, int64_t) override {}
    bool Cancelled() override { return false; }
};

} // namespace

std::string SafeAttachmentName(std::string_view name)
{
    // Only the last path component is kept. Control characters and slashes become '_', trailing
    // spaces and dots and leading spaces are removed, and a name left empty becomes "file".
    std::string out = ValidUtf8(LastPathComponent(name));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/' || c == '\\')
            c = '_';
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    while (!out.empty() && out.front() == ' ')
        out.erase(out.begin());
    if (out.empty())
        return "file";
    constexpr size_t kLimit = 180;
    // A name over 180 bytes is cut, keeping an extension of up to 16 bytes (dot included). For a
    // 200-byte name ending in ".jpeg", the stem is cut to 175 bytes and ".jpeg" is added back,
    // giving 180.
    if (out.size() > kLimit) {
        const size_t dot = out.rfind('.');
        const std::string ext = dot != std::string::npos && out.size() - dot <= 16 ? out.substr(dot) : "";
        out = CutUtf8(out, kLimit - ext.size()) + ext;
    }
    return out;
}

std::string FingerprintOfPage(std::string_view text)
{
    // The tag around the meta name runs from the '<' before it to the '>' after it. Any missing
    // piece gives an empty fingerprint.
    const size_t at = text.find(kSourceMetaName);
    if (at == std::string_view::npos)
        return {};
    const size_t open = text.rfind('<', at);
    const size_t close = text.find('>', at);
    if (open == std::string_view::npos || close == std::string_view::npos)
        return {};
    const std::string_view tag = text.substr(open, close - open);
    // content=" is searched for in a lower-cased copy, whose offsets are the same as the
    // original's, and the value is then taken from the original so its case is kept.
    const std::string lower = ToLowerAscii(tag);
    size_t value = lower.find("content=\"");
    if (value == std::string::npos)
        return {};
    // 9 is the length of content=".
    value += 9;
    const size_t end = tag.find('"', value);
    if (end == std::string_view::npos)
        return {};
    return std::string(tag.substr(value, end - value));
}

// --- CNoteFiles ------------------------------------------------------------

CNoteFiles::CNoteFiles(CImportSession& session, NoteId id) : m_session(session), m_id(id) {}

// Tries "a.jpg", then "a (2).jpg", "a (3).jpg" and so on, comparing names in lower case. A name
// starting with a dot, such as ".x", is treated as having no extension. For a JPEG that will get a
// thumbnail, the "thm_" name is reserved too, so the thumbnail's file never collides with another
// name.
std::string CNoteFiles::UniqueName(std::string_view wanted)
{
    const std::string safe = SafeAttachmentName(wanted);
    const size_t dot = safe.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? safe : safe.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? "" : safe.substr(dot);
    const bool thumbnail = m_session.m_insert.createThumbnail && IsJpegName(safe);
    for (int n = 1;; ++n) {
        const std::string candidate = n == 1 ? safe : stem + " (" + std::to_string(n) + ")" + ext;
        const std::string lower = LowerName(candidate);
        if (m_taken.count(lower) || (thumbnail && m_taken.count("thm_" + lower)))
            continue;
        m_taken.insert(lower);
        if (thumbnail)
            m_taken.insert("thm_" + lower);
        return candidate;
    }
}

// Moves a staged file from NewStagedFile into the staging bin under "<NoteId>_<name>". On failure
// it returns false, records nothing, and does not fail the session.
bool CNoteFiles::Adopt(const std::string& stagedPath, const std::string& name)
{
    const std::string stored = std::to_string(m_id) + "_" + name;
    if (m_session.m_fs.Rename(stagedPath, JoinPath(m_session.m_stagingBin, stored)) != IFileSystem::Renamed::Done)
        return false;
    m_files.push_back(stored);
    return true;
}

// A failure to read the source only reports the error and returns false, leaving the reader to
// skip. A failure to open, write or close the staging file also fails the session. In either case
// the partial target is removed.
bool CNoteFiles::CopyIn(IFileHandle& in, const std::string& label, const std::string& name, std::string& error)
{
    IFileSystem& fs = m_session.m_fs;
    const std::string stored = std::to_string(m_id) + "_" + name;
    const std::string target = JoinPath(m_session.m_stagingBin, stored);
    std::unique_ptr<IFileHandle> out = fs.OpenFile(target, FileOpen::CreateNew);
    if (!out) {
        error = target + ": " + fs.LastError();
        m_session.Fail(error); // the store's side
        return false;
    }
    std::string buffer(kCopyPiece, '\0');
    bool ok = true;
    for (;;) {
        size_t got = 0;
        if (!in.Read(buffer.data(), buffer.size(), got)) {
            error = label + ": " + fs.LastError();
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!out->Write(buffer.data(), got)) {
            error = target + ": " + fs.LastError();
            m_session.Fail(error);
            ok = false;
            break;
        }
    }
    // Close is checked even after every write succeeded, because an error may show only then; the
    // ok test keeps the first error reported.
    if (!out->Close() && ok) {
        error = target + ": " + fs.LastError();
        m_session.Fail(error);
        ok = false;
    }
    if (!ok) {
        (void)fs.RemoveFile(target);
        return false;
    }
    m_files.push_back(stored);
    return true;
}

// Builds the file URL of the staged file, encodes backslashes as %5C, and replaces the staging
// bin's own URL with "bin", so the page links to the file by that relative name rather than by the
// staging path.
std::string CNoteFiles::Href(const std::string& name) const
{
    std::string url = FileUrlFromPath(JoinPath(m_session.m_stagingBin, std::to_string(m_id) + "_" + name));
    ReplaceAll(url, "\\", "%5C");
    ReplaceAll(url, FileUrlFromPath(m_session.m_stagingBin), "bin");
    return url;
}

// Uses Insert's code with the bin folder pointed at the staging area and the note's own NoteId.
// Its messages are silenced, and the last failure it reports is kept for AddNote's warning.
std::string CNoteFiles::Html(const std::string& name)
{
    CInsertFileSettings settings = m_session.m_insert;
    settings.binFolder = m_session.m_stagingBin;
    settings.noteId = m_id;
    IFileSystem& fs = m_session.m_fs;
    // Thumbnails as Insert makes them, of the size the picture's headers
    // give; the worker writes them aside while the reader goes on.
    auto makeThumbnail = [this, &fs](const std::string& source, const std::string& target, int width,
                                     ThumbnailSize& written, std::string& error) {
        // The headers come first: a little is read, the whole file only when
        // they go on past it (a large Exif block).
        std::unique_ptr<IFileHandle> file = fs.OpenFile(source, FileOpen::Read);
        int pictureWidth = 0, pictureHeight = 0;
        bool sized = false;
        // Reads from offset 0 in growing sizes of 64 KiB, 1 MiB and 16 MiB; the next size, 256
        // MiB, exceeds the 64 MiB cap. It stops once the size is known or the file turns out
        // shorter than the read.
        for (size_t want = 64 * 1024; file && !sized && want <= 64 * 1024 * 1024; want *= 16) {
            std::string head;
            head.resize(want);
            size_t got = 0;
            if (!file->ReadAt(head.data(), head.size(), 0, got))
                break;
            head.resize(got);
            sized = JpegPictureSize(head, pictureWidth, pictureHeight);
            if (got < want)
                break; // the whole file was read
        }
        if (!file) {
            error = source + ": " + fs.LastError();
            return false;
        }
        if (width < 1 || width > kThumbnailMaxSide || !sized) {
            error = source + ": not a JPEG picture";
            return false;
        }
        // The thumbnail's size is worked out now from the headers while the worker writes the file
        // later. Its name is listed among the note's files at once, so that Commit moves it and
        // DropFiles removes it.
        written = ThumbnailSizeFor(pictureWidth, pictureHeight, width);
        m_session.m_thumbnails->Add(source, target, width);
        m_files.push_back(std::string(LastPathComponent(target)));
        return true;
    };
    CSilentMessages silent;
    CFileInserter inserter(settings, fs, silent, makeThumbnail);
    std::string html = inserter.HtmlForCopy(name);
    if (!inserter.LastFailure().empty())
        m_lastFailure = inserter.LastFailure();
    // The same replacement as in Href, so the inserted HTML names the bin folder as "bin".
    ReplaceAll(html, FileUrlFromPath(m_session.m_stagingBin), "bin");
    return html;
}

// --- CImportSession --------------------------------------------------------

CImportSession::CImportSession(const CNoteDatabase& db, CImportOptions options, IFileSystem& fs)
    : m_options(std::move(options)), m_fs(fs), m_thumbnails(std::make_unique<CThumbnailWorker>(fs))
{
    // The database's state is copied here, so a later Commit has to check for changes made while
    // the import ran.
    xmlInitParser(); // once, on this thread, before a reader runs on another
    m_now = db.Clock().Now();
    m_storageFolder = db.StorageFolder();
    m_htmlFolder = db.HtmlFolder();
    m_binFolder = db.BinFolder();
    m_newNoteHtml = db.NewNoteHtml();
    // A negative note height is taken as 0.
    m_noteHeight = static_cast<uint32_t>(std::max(db.Settings().NoteHeight(), 0));
    m_insert = InsertFileSettingsFor(db, 0);
    // Only the first matching reason, in this order, is kept; Begin reports it and refuses the
    // import.
    if (db.DatabaseUnreadable())
        m_refusal = "the note database could not be read: " + db.LastFailure();
    else if (db.SettingsUnreadable())
        m_refusal = "the settings file, which keeps the tags, could not be read";
    else if (!db.RestorePending().empty())
        m_refusal = db.RestorePending();
    else if (!db.WritesRefused().empty())
        m_refusal = db.WritesRefused();
    else if (m_storageFolder.empty())
        m_refusal = "the store has not been loaded";
    // The NoteIds of all notes count as taken, deleted ones included, but only the titles of notes
    // that are not deleted can be found. For titles that share a key, emplace keeps the first
    // note.
    for (const CNoteRecord& note : db.Notes()) {
        m_storePages.push_back(note.m_fileName);
        m_takenIds.insert(note.m_noteId);
        if (!note.m_deleted)
            m_titles.emplace(TitleKey(note.m_title), note.m_noteId);
    }
}

CImportSession::~CImportSession()
{
    // The worker is stopped before the staging folder it writes into is removed.
    m_thumbnails->Stop();
    if (!m_committed)
        Discard();
}

// Returns false after a failure, and also when the user cancels, which is recorded in the report.
bool CImportSession::Going()
{
    if (Failed())
        return false;
    if (m_progress->Cancelled()) {
        m_report.cancelled = true;
        return false;
    }
    return true;
}

bool CImportSession::Going(const std::string& title, int64_t done, int64_t total)
{
    if (Failed())
        return false;
    m_progress->OnNote(title, done, total);
    return Going();
}

// Only the first reason is kept, so later errors do not hide the cause.
void CImportSession::Fail(std::string reason)
{
    if (m_report.failure.empty())
        m_report.failure = std::move(reason);
}

void CImportSession::Skip(const std::string& source, const std::string& title, std::string reason, NoteId noteId)
{
    m_report.skipped.push_back({source, title, noteId, std::move(reason)});
}

void CImportSession::Warn(const std::string& source, const std::string& title, std::string text)
{
    m_report.warnings.push_back({source, title, 0, std::move(text)});
}

std::optional<NoteId> CImportSession::Duplicate(const std::string& fingerprint) const
{
    auto it = m_fingerprints.find(fingerprint);
    if (it == m_fingerprints.end())
        return std::nullopt;
    return it->second;
}

// Starts at the creation time, clamped to 1..kLatestId, and moves up to the first free NoteId,
// wrapping from kLatestId back to 1. With 100 and 101 taken, a note created at 100 gets 101's
// successor, 102.
NoteId CImportSession::ReserveId(int64_t created)
{
    NoteId id = std::clamp<int64_t>(created, 1, kLatestId);
    while (m_takenIds.count(id))
        id = id < kLatestId ? id + 1 : 1;
    m_takenIds.insert(id);
    return id;
}

void CImportSession::ReleaseId(NoteId id)
{
    m_takenIds.erase(id);
}

std::optional<NoteId> CImportSession::NoteTitled(std::string_view title) const
{
    auto it = m_titles.find(TitleKey(title));
    if (it == m_titles.end())
        return std::nullopt;
    return it->second;
}

void CImportSession::SetTitleTarget(std::string_view title, NoteId id)
{
    // Overwrites any earlier entry, so later lookups of this title find the given NoteId.
    m_titles[TitleKey(title)] = id;
}

std::unique_ptr<IFileHandle> CImportSession::NewStagedFile(std::string& path)
{
    // The names are ".part1", ".part2" and so on, counted per session. CreateNew never overwrites
    // a file, and a failure fails the session.
    path = JoinPath(m_stagingBin, ".part" + std::to_string(++m_stagedCount));
    std::unique_ptr<IFileHandle> file = m_fs.OpenFile(path, FileOpen::CreateNew);
    if (!file)
        Fail(path + ": " + m_fs.LastError());
    return file;
}

bool CImportSession::WriteStaged(const std::string& path, std::string_view bytes)
{
    std::unique_ptr<IFileHandle> file = m_fs.OpenFile(path, FileOpen::CreateNew);
    // Close is attempted whenever the file opened, even after a failed write. Any failure fails
    // the session and removes the partial file.
    bool ok = file && file->Write(bytes.data(), bytes.size());
    ok = file && file->Close() && ok;
    if (!ok) {
        Fail(path + ": " + m_fs.LastError());
        file.reset();
        (void)m_fs.RemoveFile(path);
    }
    return ok;
}

std::vector<std::string> CImportSession::TagsFor(const CNoteDraft& draft, std::string& overflow) const
{
    std::vector<std::string> all;
    // Names are made safe, and an empty name or a duplicate under case-insensitive UTF-8
    // comparison is dropped. The session's tag comes first, then the draft's tags.
    auto add = [&all](std::string_view name) {
        std::string safe = SafeTagName(name);
        if (safe.empty())
            return;
        for (const std::string& have : all)
            if (EqualsNoCaseUtf8(have, safe))
                return;
        all.push_back(std::move(safe));
    };
    add(m_options.tag);
    for (const std::string& tag : draft.tags)
        add(tag);
    // When there are more tags than slots, all of them, including the kept ones, are listed in
    // overflow, and the list is cut to kTagSlots.
    if (all.size() > static_cast<size_t>(kTagSlots)) {
        for (size_t i = 0; i < all.size(); ++i)
            overflow += (i ? ", " : "") + all[i];
        all.resize(kTagSlots);
    }
    return all;
}

bool CImportSession::AddNote(const CNoteDraft& draft, NoteId id, std::string_view bodyHtml, std::string_view text,
                             const CNoteFiles* files)
{
    CStagedNote note;
    note.source = draft.source;
    // An empty title after sanitising becomes "Untitled".
    std::string title = SanitizeTitleForDatabase(TrimWhite(ValidUtf8(draft.title)));
    note.title = std::string(TrimWhite(title));
    if (note.title.empty())
        note.title = "Untitled";
    note.noteId = id;
    note.modified = draft.modified;
    note.priority = draft.priority;
    std::string overflow;
    note.tags = TagsFor(draft, overflow);

    std::string body(bodyHtml);
    std::string pageText(text);
    if (!overflow.empty()) {
        // A note holds five tags; the rest stay in its text.
        body += "<p>Tags: " + HtmlText(overflow) + "</p>";
        pageText += "\nTags: " + overflow;
        Warn(draft.source, note.title,
             "more tags than the five a note can carry: the first five were kept as tags, all are listed in the "
             "note's text");
    }

    // The fingerprint's meta element goes before the first "</head>" found in any letter case, or
    // at the start of the page. The body and a closing body tag go before the last "</html>",
    // matched in exactly that case, or at the end.
    std::string page = m_newNoteHtml;
    const std::string meta = "<meta name=\"" + std::string(kSourceMetaName) + "\" content=\"" +
                             HtmlAttribute(draft.fingerprint) + "\">";
    const size_t headEnd = ToLowerAscii(page).find("</head>");
    page.insert(headEnd == std::string::npos ? 0 : headEnd, meta);
    const size_t htmlEnd = page.rfind("</html>");
    page.insert(htmlEnd == std::string::npos ? page.size() : htmlEnd, body + "\r\n</BODY>\r\n");
    // The text file uses CRLF line ends. It is written through EncodeUtf16File, like the page.
    ReplaceAll(pageText, "\n", "\r\n");

    const std::string pageName = std::to_string(id) + ".htm";
    const std::string textName = std::to_string(id) + ".txt";
    // The page is listed first, and Commit takes pageFiles.front() as the record's file name. If
    // the text cannot be written, the page is removed again, so no note is left half staged.
    if (!WriteStaged(JoinPath(m_stagingHtml, pageName), EncodeUtf16File(page)))
        return false;
    note.pageFiles.push_back(pageName);
    if (!WriteStaged(JoinPath(m_stagingHtml, textName), EncodeUtf16File(pageText))) {
        (void)m_fs.RemoveFile(JoinPath(m_stagingHtml, pageName));
        return false;
    }
    note.pageFiles.push_back(textName);
    if (files) {
        note.binFiles = files->Files();
        if (!files->LastFailure().empty())
            Warn(draft.source, note.title,
                 "a thumbnail could not be made, the picture is shown instead (" + files->LastFailure() + ")");
    }
    // Registering the fingerprint makes a later note of this same run with the same fingerprint
    // show up as a Duplicate.
    if (!draft.fingerprint.empty())
        m_fingerprints.emplace(draft.fingerprint, id);
    m_report.imported.push_back({draft.source, note.title, id, {}});
    m_notes.push_back(std::move(note));
    return true;
}

// Removes from the staging bin every file a note gathered, for a reader that gives up on that
// note.
void CImportSession::DropFiles(const CNoteFiles& files)
{
    for (const std::string& name : files.Files())
        (void)m_fs.RemoveFile(JoinPath(m_stagingBin, name));
}

bool CImportSession::Begin()
{
    if (!m_refusal.empty()) {
        Fail("nothing can be imported into this store: " + m_refusal);
        return false;
    }
    if (!m_fs.IsFolder(m_htmlFolder) || !m_fs.IsFolder(m_binFolder)) {
        Fail(m_binFolder + ": the store's folders are not there");
        return false;
    }
    // Beside the store's files, on the same file system, under a name that a
    // later start removes should this process die before it is done.
    m_staging = TemporaryNameFor(JoinPath(m_storageFolder, "import"));
    // The staging area keeps its own html and bin folders, mirroring the store's two folders that
    // Commit moves files into.
    m_stagingHtml = JoinPath(m_staging, "html");
    m_stagingBin = JoinPath(m_staging, "bin");
    if (!m_fs.CreateFolder(m_staging) || !m_fs.CreateFolder(m_stagingHtml) || !m_fs.CreateFolder(m_stagingBin)) {
        Fail(m_staging + ": " + m_fs.LastError());
        return false;
    }
    // Files named by a NoteId that no note lists (left by a purge that could
    // not finish, or put there by hand) keep their NoteId from new notes.
    for (const std::string* folder : {&m_htmlFolder, &m_binFolder}) {
        std::vector<std::string> names;
        if (!m_fs.ListFolder(*folder, names)) {
            Fail(*folder + ": " + m_fs.LastError());
            return false;
        }
        for (const std::string& name : names)
            if (std::optional<NoteId> id = IdOfStoreName(name))
                m_takenIds.insert(*id);
    }
    // The fingerprints already in the store are read only after the staging area exists, so
    // Discard can clean up if the scan is cancelled.
    ScanStore();
    return !Failed();
}

// Reads only the first kHeadBytes of each page. A page that cannot be opened or read is skipped,
// and a fingerprint is filed under the NoteId taken from the page's name.
void CImportSession::ScanStore()
{
    std::string head(kHeadBytes, '\0');
    for (const std::string& page : m_storePages) {
        if (!Going())
            return;
        std::unique_ptr<IFileHandle> file = m_fs.OpenFile(JoinPath(m_htmlFolder, page), FileOpen::ReadNoLink);
        if (!file)
            continue; // a note without its page carries no fingerprint
        size_t got = 0;
        if (!file->ReadAt(head.data(), head.size(), 0, got))
            continue;
        std::string_view bytes(head.data(), got);
        const std::string text = DecodeUtf16File(bytes);
        std::string fingerprint = FingerprintOfPage(text);
        if (!fingerprint.empty()) {
            const std::optional<NoteId> id = IdOfStoreName(page);
            m_fingerprints.emplace(std::move(fingerprint), id.value_or(0));
        }
    }
}

bool CImportSession::Read(IExchangeProgress& progress)
{
    m_progress = &progress;
    // A second call fails the session; Read must run once, before Commit.
    if (m_read || m_committed) {
        Fail("this import has been read already");
        return false;
    }
    if (Begin()) {
        switch (m_options.format) {
        case ImportFormat::Enex:
            for (const std::string& path : m_options.paths) {
                if (Failed())
                    break;
                ReadEnexFile(*this, path);
            }
            break;
        case ImportFormat::Tomboy: ReadTomboyNotes(*this, m_options.paths); break;
        case ImportFormat::Markdown: ReadMarkdownNotes(*this, m_options.paths); break;
        }
    }
    // A static null progress replaces the caller's, so later Going calls never touch an object
    // that may have been destroyed.
    static CNullProgress none;
    m_progress = &none; // the caller's may be gone before the commit
    // After a failure, thumbnails still being made are abandoned; otherwise Read waits for all of
    // them, and a write failure among them fails the whole read.
    if (Failed())
        m_thumbnails->Stop();
    else
        FinishThumbnails();
    if (Failed()) {
        Discard();
        m_report.imported.clear(); // none of them is kept
        return false;
    }
    m_read = true;
    return true;
}

// Waits for the worker. For each warning, the NoteId in the file name finds its note:
// "…/123_thm_a.jpg: bad" names note 123 and gives the reason "bad".
void CImportSession::FinishThumbnails()
{
    m_thumbnails->Finish();
    if (!m_thumbnails->WriteFailure().empty()) {
        Fail(m_thumbnails->WriteFailure());
        return;
    }
    for (const std::string& warning : m_thumbnails->Warnings()) {
        // "<staging bin>/<NoteId>_thm_<name>: <reason>": named by its note.
        const std::string name(LastPathComponent(warning.substr(0, warning.find(": "))));
        const std::optional<NoteId> id = IdOfStoreName(name);
        std::string source, title;
        for (const CStagedNote& note : m_notes)
            if (id && note.noteId == *id)
                source = note.source, title = note.title;
        Warn(source, title,
             "a picture could not be made smaller and is its own thumbnail (" +
                 warning.substr(std::min(warning.size(), warning.find(": ") + 2)) + ")");
    }
}

// Leaves the session as if nothing had been read, so Read could start again.
void CImportSession::Discard()
{
    m_thumbnails->Stop();
    if (!m_staging.empty())
        (void)m_fs.RemoveTree(m_staging);
    m_staging.clear();
    m_notes.clear();
    m_read = false;
}

// Undoes a commit halfway through: removes the files already moved and takes back the tags just
// added. Rewriting the tags file can itself fail, which leaves only unused tags behind.
void CImportSession::Rollback(CNoteDatabase& db, const std::vector<std::string>& moved,
                              const std::vector<int32_t>& newTags)
{
    for (const std::string& path : moved)
        (void)m_fs.RemoveFile(path);
    if (!newTags.empty()) {
        for (int32_t id : newTags)
            (void)db.Tags().Take(id);
        (void)db.WriteTags(); // as it was; when this fails too, unused tags are all that is left
    }
}

// Runs in this order: check for collisions, flush the staging area, rename pages then bin files,
// flush both folders, resolve tags, write the tags, add the records. Each failure after the first
// rename rolls back and discards, so the store ends up either with every note or with none.
bool CImportSession::Commit(CNoteDatabase& db)
{
    if (m_committed)
        return true;
    if (!m_read) {
        Fail("nothing was read to commit");
        return false;
    }
    auto fail = [this](std::string reason) {
        Fail(std::move(reason));
        Discard();
        m_report.imported.clear();
        return false;
    };
    // Nothing to add still counts as a successful commit; the staging area is removed.
    if (m_notes.empty()) {
        Discard();
        m_committed = true;
        return true;
    }
    if (db.HtmlFolder() != m_htmlFolder)
        return fail("the store changed folders since the import began");

    // A NoteId taken since the import began (a note made meanwhile) is not overwritten.
    std::unordered_set<NoteId> ids;
    for (const CNoteRecord& note : db.Notes())
        ids.insert(note.m_noteId);
    // A NoteId is rejected when a database record uses it or when its page file already exists on
    // disk.
    for (const CStagedNote& note : m_notes)
        if (ids.count(note.noteId) || m_fs.Exists(JoinPath(m_htmlFolder, note.pageFiles.front())))
            return fail("a note with the NoteId " + std::to_string(note.noteId) +
                        " was made while the import ran; nothing was imported, run it again");

    // Everything the notes need is on the disk before the database names it.
    if (!m_fs.FlushFileSystemOf(m_staging))
        return fail(m_staging + ": " + m_fs.LastError());
    std::vector<std::string> moved;
    std::vector<int32_t> newTags;
    for (const CStagedNote& note : m_notes) {
        for (int part = 0; part < 2; ++part) {
            const std::vector<std::string>& names = part == 0 ? note.pageFiles : note.binFiles;
            const std::string& from = part == 0 ? m_stagingHtml : m_stagingBin;
            const std::string& to = part == 0 ? m_htmlFolder : m_binFolder;
            for (const std::string& name : names) {
                const std::string target = JoinPath(to, name);
                // An existing target stops the commit rather than being overwritten.
                if (m_fs.Exists(target)) {
                    Rollback(db, moved, newTags);
                    return fail(target + ": a file of that name appeared while the import ran");
                }
                if (m_fs.Rename(JoinPath(from, name), target) != IFileSystem::Renamed::Done) {
                    const std::string reason = target + ": " + m_fs.LastError();
                    Rollback(db, moved, newTags);
                    return fail(reason);
                }
                moved.push_back(target);
            }
        }
    }
    // The folders are flushed so the moved files are on disk before the database names them.
    if (!m_fs.FlushFolder(m_htmlFolder) || !m_fs.FlushFolder(m_binFolder)) {
        const std::string reason = m_htmlFolder + ": " + m_fs.LastError();
        Rollback(db, moved, newTags);
        return fail(reason);
    }

    // Tags by name, the store's own where it has one.
    std::unordered_map<std::string, int32_t> tagIds;
    // Uses the store's own tag when one has the same name under case-insensitive comparison;
    // otherwise it adds a tag and records its id in newTags for Rollback. tagIds caches each name
    // so a tag is looked up once.
    auto tagId = [&](const std::string& name) {
        for (const CTagRecord& tag : db.Tags())
            if (EqualsNoCaseUtf8(tag.m_name, name))
                return tag.m_id;
        const CTagRecord& added = db.Tags().Add(name);
        newTags.push_back(added.m_id);
        return added.m_id;
    };
    std::vector<std::unique_ptr<CNoteRecord>> records;
    records.reserve(m_notes.size());
    for (const CStagedNote& note : m_notes) {
        auto record = std::make_unique<CNoteRecord>();
        record->m_title = note.title;
        record->m_fileName = note.pageFiles.front();
        record->m_height = m_noteHeight;
        record->m_noteId = note.noteId;
        record->m_modified = note.modified;
        record->m_editable = 1;
        // A priority outside 1 to 5 becomes 3.
        record->m_priority = note.priority >= 1 && note.priority <= 5 ? note.priority : 3;
        // Only as many tags as the record has slots are filled in.
        for (size_t i = 0; i < note.tags.size() && i < record->m_tagIds.size(); ++i) {
            const std::string key = note.tags[i];
            auto it = tagIds.find(key);
            record->m_tagIds[i] = it != tagIds.end() ? it->second : (tagIds[key] = tagId(key));
        }
        records.push_back(std::move(record));
    }
    // The tags file is written, only when tags were added, before the notes are added, so no note
    // record names a tag the file does not hold.
    if (!newTags.empty() && !db.WriteTags()) {
        const std::string reason = db.LastFailure();
        Rollback(db, moved, newTags);
        return fail(reason);
    }
    if (!db.AddNotes(std::move(records))) {
        const std::string reason = db.LastFailure();
        Rollback(db, moved, newTags);
        return fail(reason);
    }
    m_committed = true;
    Discard();
    return true;
}
