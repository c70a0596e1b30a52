/*
 * Manages the folder an export writes into, in three stages. Open creates the folder, then loads
 * an earlier export's manifest into m_earlier and, per folder, into m_mine. Reserve hands out
 * case-insensitively unique names, skipping names already given, the manifest's own name and names
 * that Foreign finds on disk but not in the earlier list. MakeFolder and Place record what they
 * make in m_written, and Place writes only into folders recorded there. Finish writes the manifest
 * from m_earlier and m_written, then flushes; calls run Open, then the writing calls, then Finish.
 */
#include "exchange/ExportFolder.h"

#include <array>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace {

// Each read in Copy asks for this many bytes; the buffer is allocated once per copied file.
constexpr size_t kCopyPiece = 256 * 1024;

// Cuts to at most `limit` bytes without splitting a character: while the byte at the cut is a
// continuation byte (10xxxxxx), the cut moves back. A limit that lands inside a three-byte
// character drops the whole character.
std::string CutUtf8(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return std::string(text);
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

// Compares only the part before the first '.', so "con.txt" counts as well as "CON". Four-letter
// names COM1 to COM9 and LPT1 to LPT9 match too, ignoring case.
bool IsDeviceName(std::string_view stem)
{
    static constexpr std::array<std::string_view, 4> kNames = {"CON", "PRN", "AUX", "NUL"};
    const std::string_view base = stem.substr(0, stem.find('.'));
    for (std::string_view name : kNames)
        if (EqualsNoCase(base, name))
            return true;
    return base.size() == 4 && (EqualsNoCase(base.substr(0, 3), "COM") || EqualsNoCase(base.substr(0, 3), "LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

// Splits at the last '/': "a/b/c.md" gives "a/b", and a name with no '/' is in the top folder "".
std::string FolderPart(const std::string& relative)
{
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// "a/b/c.md" gives "c.md"; a name with no '/' is returned whole.
std::string NamePart(const std::string& relative)
{
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

} // namespace

std::string SafeFileStem(std::string_view title)
{
    std::string out;
    for (char c : ValidUtf8(title)) {
        const auto u = static_cast<unsigned char>(c);
        // Control bytes, DEL and the listed punctuation each become one '_'; bytes of 0x80 and
        // above are kept, so UTF-8 letters pass through.
        if (u < 0x20 || u == 0x7f || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            out += '_';
        else
            out += c;
    }
    // The cut comes before the trimming, so blanks or dots left at the end by the cut are trimmed
    // too.
    out = CutUtf8(out, 120);
    const size_t first = out.find_first_not_of(" .");
    out = first == std::string::npos ? std::string() : out.substr(first);
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    if (out.empty())
        return "Untitled";
    // A reserved device name gets a trailing '_', so "CON" becomes "CON_".
    if (IsDeviceName(out))
        out += "_";
    return out;
}

// The root is made absolute once; every later path is built from it by PathOf, with "" meaning the
// root itself.
CExportFolder::CExportFolder(IFileSystem& fs, std::string root) : m_fs(fs), m_root(AbsolutePath(root)) {}

std::string CExportFolder::PathOf(const std::string& relative) const
{
    return relative.empty() ? m_root : JoinPath(m_root, relative);
}

bool CExportFolder::Open(std::string& error)
{
    // The folder and the folders above it, made as far as they are missing.
    std::vector<std::string> missing;
    // Climbs from the root by dropping the last "/name" until it reaches an existing folder, "/"
    // or an empty path. With only /a present, root /a/b/c collects /a/b/c and then /a/b.
    for (std::string path = m_root; !path.empty() && path != "/" && !m_fs.IsFolder(path);) {
        missing.push_back(path);
        path = path.substr(0, path.rfind('/'));
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // Created from the topmost missing folder down. A failed create is accepted when the
        // folder exists afterwards.
        if (!m_fs.CreateFolder(*it) && !m_fs.IsFolder(*it)) {
            error = *it + ": " + m_fs.LastError();
            return false;
        }
    }
    if (!m_fs.IsFolder(m_root)) {
        error = m_root + ": not a folder";
        return false;
    }
    std::string list;
    // The manifest is optional; without it m_earlier and m_mine stay empty, so every name found on
    // disk counts as foreign.
    if (m_fs.ReadFile(JoinPath(m_root, kManifestName), list)) {
        size_t start = 0;
        while (start < list.size()) {
            size_t nl = list.find('\n', start);
            if (nl == std::string::npos)
                nl = list.size();
            const std::string entry = list.substr(start, nl - start);
            start = nl + 1;
            // Only names below the folder, as this program writes them.
            if (entry.empty() || entry.front() == '/' || entry.find("..") != std::string::npos)
                continue;
            m_earlier.insert(entry);
            // Folder entries end in '/'; that slash is dropped so the name is filed under its
            // parent in m_mine, as Foreign looks names up.
            const bool isFolder = entry.back() == '/';
            const std::string path = isFolder ? entry.substr(0, entry.size() - 1) : entry;
            m_mine[FolderPart(path)].insert(ToLowerAscii(NamePart(path)));
        }
    }
    return true;
}

bool CExportFolder::Foreign(const std::string& folder, const std::string& lower)
{
    // Each folder is listed at most once, on first use, and cached in m_present. A failed listing
    // caches an empty set, so nothing in that folder counts as taken.
    auto present = m_present.find(folder);
    if (present == m_present.end()) {
        std::set<std::string> names;
        std::vector<std::string> listed;
        if (m_fs.ListFolder(PathOf(folder), listed))
            for (const std::string& name : listed)
                names.insert(ToLowerAscii(name));
        present = m_present.emplace(folder, std::move(names)).first;
    }
    if (!present->second.count(lower))
        return false;
    const auto mine = m_mine.find(folder);
    // A name on disk is foreign unless the earlier manifest lists it in the same folder; only
    // names an earlier export wrote may be replaced.
    return mine == m_mine.end() || !mine->second.count(lower);
}

std::string CExportFolder::Reserve(const std::string& folder, const std::string& stem, std::string_view extension)
{
    // Tries "Notes.md", then "Notes (2).md", "Notes (3).md" and so on, until a name is free in
    // `given`, is not the manifest and is not foreign; the loop ends only when such a name is
    // found.
    std::set<std::string>& given = m_given[folder];
    for (int n = 1;; ++n) {
        const std::string name = (n == 1 ? stem : stem + " (" + std::to_string(n) + ")") + std::string(extension);
        const std::string lower = ToLowerAscii(name);
        if (given.count(lower) || lower == kManifestName || Foreign(folder, lower))
            continue;
        given.insert(lower);
        // The returned name is relative to the root and joined with '/', as Place and MakeFolder
        // expect.
        return folder.empty() ? name : folder + "/" + name;
    }
}

bool CExportFolder::MakeFolder(const std::string& relative, std::string& error)
{
    const std::string path = PathOf(relative);
    FileInfo info;
    // The folder is created only when Inspect reports it missing; the second Inspect then requires
    // a Folder kind whether it was made now or was there already.
    if (m_fs.Inspect(path, info) && info.kind == FileKind::Missing && !m_fs.CreateFolder(path)) {
        error = path + ": " + m_fs.LastError();
        return false;
    }
    // What is there now must be a folder of its own, not a link to one elsewhere.
    if (!m_fs.Inspect(path, info) || info.kind != FileKind::Folder) {
        error = path + ": not a folder";
        return false;
    }
    // Recorded with a trailing '/', the form Place looks for and the form Finish writes to the
    // manifest.
    m_written.insert(relative + "/");
    return true;
}

bool CExportFolder::Place(const std::string& relative, const std::function<bool(IFileHandle&)>& fill,
                          std::string& error)
{
    const std::string path = PathOf(relative);
    // Each folder between the top and the file is a real folder this export made or checked.
    const std::string folder = FolderPart(relative);
    // Only the file's immediate folder is checked against m_written. A file in the top folder,
    // such as the manifest, needs no check.
    if (!folder.empty() && !m_written.count(folder + "/")) {
        error = path + ": its folder was not made by the export";
        return false;
    }
    // Written aside and renamed over the old file: a reader sees the old one
    // or the new one, whole. The disk gets everything at once, in Finish.
    const std::string temporary = TemporaryNameFor(path);
    // CreateNew is used for the temporary file; if it cannot be opened, nothing has been written
    // and the existing file is untouched.
    std::unique_ptr<IFileHandle> out = m_fs.OpenFile(temporary, FileOpen::CreateNew);
    if (!out) {
        error = path + ": " + m_fs.LastError();
        return false;
    }
    bool ok = fill(*out);
    if (!ok)
        error = path + ": " + m_fs.LastError();
    // Close is always called. Its failure sets the error only when fill succeeded, so the first
    // failure's message is kept.
    if (!out->Close() && ok) {
        error = path + ": " + m_fs.LastError();
        ok = false;
    }
    out.reset();
    if (ok && m_fs.Rename(temporary, path) != IFileSystem::Renamed::Done) {
        error = path + ": " + m_fs.LastError();
        ok = false;
    }
    // On any failure the temporary file is removed, and the file at `path` keeps its old content.
    if (!ok) {
        (void)m_fs.RemoveFile(temporary);
        return false;
    }
    // Recorded only after a successful rename, so the manifest never lists a file this export
    // failed to write.
    m_written.insert(relative);
    return true;
}

bool CExportFolder::Write(const std::string& relative, std::string_view bytes, std::string& error)
{
    return Place(relative, [bytes](IFileHandle& out) { return out.Write(bytes.data(), bytes.size()); }, error);
}

bool CExportFolder::Copy(IFileHandle& from, const std::string& relative, std::string& error)
{
    // Lets the caller tell a failed read of the source from a failed write, which gives the
    // message a different start.
    bool readFailed = false;
    const bool ok = Place(
        relative,
        [&from, &readFailed](IFileHandle& out) {
            std::string buffer(kCopyPiece, '\0');
            for (;;) {
                size_t got = 0;
                // A read of zero bytes ends the copy; a failed read stops it before anything more
                // is written.
                if (!from.Read(buffer.data(), buffer.size(), got)) {
                    readFailed = true;
                    return false;
                }
                if (got == 0)
                    return true;
                if (!out.Write(buffer.data(), got))
                    return false;
            }
        },
        error);
    if (!ok && readFailed)
        error = "the note's file could not be read for " + error;
    return ok;
}

bool CExportFolder::Finish(std::string& error)
{
    std::string list;
    // Earlier entries are carried forward so the next export may still replace them. Each entry is
    // kept only if its path exists now, so deleted files drop out of the list.
    std::set<std::string> all = m_earlier;
    all.insert(m_written.begin(), m_written.end());
    for (const std::string& entry : all) {
        const bool isFolder = entry.back() == '/';
        if (m_fs.Exists(PathOf(isFolder ? entry.substr(0, entry.size() - 1) : entry)))
            list += entry + "\n";
    }
    // The manifest goes through Write, so it too is replaced as a whole. It is recorded in
    // m_written only after the list has been built, so it never lists itself.
    if (!Write(kManifestName, list, error))
        return false;
    // Puts everything on the disk last; a failure is still an error even though every file is
    // already in place.
    if (!m_fs.FlushFileSystemOf(m_root)) {
        error = m_root + ": " + m_fs.LastError();
        return false;
    }
    return true;
}
