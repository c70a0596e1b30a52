// Folders of Markdown and text files, as the plain-folder notes programs
// keep them: each .md (.markdown) or .txt file a note, its folder a tag,
// Markdown made into HTML by cmark-gfm (CommonMark with GitHub's tables,
// strikethrough, task lists and autolinks), pictures and files it links
// copied into the bin folder.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "exchange/ExchangeTime.h"
#include "exchange/ImportHtml.h"
#include "exchange/ImportReaders.h"
#include "exchange/ImportSession.h"
#include "exchange/Md5.h"
#include "exchange/MarkdownText.h"
#include "notes/InsertHtml.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "store/StoreUrl.h"

namespace {

// Files whose reported size exceeds this (64 MiB, 67,108,864 bytes) are skipped before any byte is
// read. When Inspect fails, the size check is passed over and ReadFile decides.
constexpr int64_t kMaxTextFile = 64 * 1024 * 1024;

// One candidate note as it moves through the import. Walk or CollectFiles fill the path fields,
// modified and markdown; ReadDraft fills draft; Run sets id once the draft is accepted. root is
// the boundary that Resolve and CopyLinked keep every linked file inside.
struct CMarkdownFile {
    std::string path;     // absolute
    std::string root;     // the folder the import was given (absolute)
    std::string relative; // below the root
    int64_t modified = 0;
    bool markdown = true; // else plain text
    CNoteDraft draft;
    NoteId id = 0;
};

// Case-insensitive suffix test that also needs at least one character before the suffix: "Plan.MD"
// matches ".md", while a name that is only ".md" does not.
bool HasExtension(std::string_view name, std::string_view extension)
{
    return name.size() > extension.size() &&
           EqualsNoCase(name.substr(name.size() - extension.size()), extension);
}

// Cuts the last extension only: "a.b.md" gives "a.b". A name with no dot, or whose only dot leads
// it as in ".notes", is kept whole.
std::string Stem(std::string_view name)
{
    const size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

// Walks `folder` (below `root`) for notes: hidden entries, "attachments"
// folders and symbolic links are passed over.
void Walk(CImportSession& session, const std::string& root, const std::string& relative,
          std::vector<CMarkdownFile>& files, int depth)
{
    // A folder that cannot be listed, or lies more than 64 levels below the root, is reported
    // through Skip and its whole subtree is left out. The walk carries on with its siblings.
    IFileSystem& fs = session.Fs();
    const std::string folder = relative.empty() ? root : JoinPath(root, relative);
    std::vector<FolderEntry> entries;
    if (depth > 64 || !fs.ListFolderEntries(folder, entries)) {
        session.Skip(folder, "", depth > 64 ? "folders nested too deep" : fs.LastError());
        return;
    }
    // Sorting by name fixes the order of files, and with it the order ids are reserved in,
    // whatever order the file system lists entries.
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const FolderEntry& entry : entries) {
        // Dot names are passed over without a report, which also covers "." and ".." should the
        // listing return them.
        if (entry.name.empty() || entry.name.front() == '.')
            continue;
        const std::string rel = relative.empty() ? entry.name : relative + "/" + entry.name;
        const bool markdown = HasExtension(entry.name, ".md") || HasExtension(entry.name, ".markdown");
        const bool text = HasExtension(entry.name, ".txt");
        // The folder test comes before the extension test, so a folder named "x.md" is walked
        // rather than read. A folder named "attachments", in any case, is never walked; its files
        // are reachable only as links.
        if (entry.info.kind == FileKind::Folder) {
            if (!EqualsNoCase(entry.name, "attachments"))
                Walk(session, root, rel, files, depth + 1);
            continue;
        }
        if (!markdown && !text)
            continue; // pictures and files the notes link
        // Only regular files become notes; a link or other kind with a note extension is reported
        // so the user sees why it was left out.
        if (entry.info.kind != FileKind::File) {
            session.Skip(JoinPath(root, rel), "", entry.info.kind == FileKind::Link ? "a symbolic link" : "not a file");
            continue;
        }
        CMarkdownFile file;
        file.path = JoinPath(root, rel);
        file.root = root;
        file.relative = rel;
        file.modified = entry.info.modified.seconds;
        file.markdown = markdown;
        files.push_back(std::move(file));
    }
}

// A given path is either a folder, walked whole with itself as root, or one file. Every path that
// yields nothing is reported with Skip, including a folder whose files were all skipped.
void CollectFiles(CImportSession& session, const std::string& given, std::vector<CMarkdownFile>& files)
{
    IFileSystem& fs = session.Fs();
    const std::string path = AbsolutePath(given);
    if (!fs.Exists(path)) {
        session.Skip(given, "", "no such file or folder");
        return;
    }
    if (fs.IsFolder(path)) {
        const size_t before = files.size();
        Walk(session, path, "", files, 0);
        if (files.size() == before)
            session.Skip(given, "", "no .md or .txt files in it");
        return;
    }
    FileInfo info;
    if (!fs.Inspect(path, info) || info.kind != FileKind::File) {
        session.Skip(given, "", info.kind == FileKind::Link ? "a symbolic link" : "not a file");
        return;
    }
    // A single file's root is its own folder, so its links may reach files beside it: "/n/a.md"
    // gives root "/n" and relative "a.md", and "/a.md" gives root "/".
    const size_t slash = path.rfind('/');
    CMarkdownFile file;
    file.path = path;
    file.root = slash == 0 ? "/" : path.substr(0, slash);
    file.relative = path.substr(slash + 1);
    file.modified = info.modified.seconds;
    // Only the .txt test is made here, so a directly named file with any other extension is parsed
    // as Markdown.
    file.markdown = !HasExtension(path, ".txt");
    files.push_back(std::move(file));
}

// --- Markdown through cmark-gfm -----------------------------------------

struct CParserFree {
    void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct CNodeFree {
    void operator()(cmark_node* n) const { cmark_node_free(n); }
};

// The text of a node's inlines, for a title.
std::string InlineText(cmark_node* node)
{
    std::string out;
    cmark_iter* iter = cmark_iter_new(node);
    // Leaf nodes give only an enter event while containers give enter and exit, so taking enter
    // events alone reads each literal once. Emphasis and links add only their text, so "# Hello
    // *world*" gives "Hello world".
    for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        if (ev != CMARK_EVENT_ENTER)
            continue;
        cmark_node* cur = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(cur);
        if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE || type == CMARK_NODE_HTML_INLINE) {
            if (const char* literal = cmark_node_get_literal(cur))
                out += literal;
        } else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
            out += ' ';
        }
    }
    cmark_iter_free(iter);
    return out;
}

// Markdown as HTML; the first block, when a heading, taken out as `title`.
std::string MarkdownToHtml(std::string_view markdown, std::string* title)
{
    // call_once registers the GitHub extensions a single time per process, even when imports run
    // on several threads.
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    std::unique_ptr<cmark_parser, CParserFree> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    // An extension that is not found is passed over, leaving its syntax as plain Markdown text.
    for (const char* name : {"table", "strikethrough", "tasklist", "autolink"})
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    std::unique_ptr<cmark_node, CNodeFree> doc(cmark_parser_finish(parser.get()));
    if (!doc)
        return {};
    if (title) {
        cmark_node* first = cmark_node_first_child(doc.get());
        // Only a heading as the very first block counts. It is unlinked and freed so the rendered
        // HTML does not repeat it. ReadDraft calls this only for the title and discards the HTML.
        if (first && cmark_node_get_type(first) == CMARK_NODE_HEADING) {
            *title = InlineText(first);
            cmark_node_unlink(first);
            cmark_node_free(first);
        }
    }
    // Raw HTML in the file is the user's text too: it goes through the same
    // HTML parser as every imported page, which leaves out what runs.
    char* html = cmark_render_html(doc.get(), CMARK_OPT_UNSAFE, cmark_parser_get_syntax_extensions(parser.get()));
    // The rendered string came from cmark's allocator, so it is handed back there rather than to
    // free or delete.
    std::string out = html ? html : "";
    cmark_get_default_mem_allocator()->free(html);
    return out;
}

// Plain text as HTML: a paragraph per run of lines, a line break between its lines.
std::string TextToHtml(std::string_view text)
{
    std::string html;
    bool inParagraph = false;
    size_t start = 0;
    // Looping while start equals the size still handles a last line with no newline; empty text
    // reads one empty line and writes nothing. "a\nb\n\nc" gives "<p>a<br>b</p><p>c</p>", because
    // the blank line closes the first paragraph.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (TrimWhite(line).empty()) {
            if (inParagraph)
                html += "</p>";
            inParagraph = false;
        } else {
            html += inParagraph ? "<br>" : "<p>";
            inParagraph = true;
            html += HtmlText(line);
        }
        if (nl == std::string_view::npos)
            break;
        start = nl + 1;
    }
    if (inParagraph)
        html += "</p>";
    return html;
}

// Reads a note file as text; none, with the reason, when it is not text.
std::optional<std::string> ReadText(CImportSession& session, const CMarkdownFile& file, std::string& why,
                                    std::string* bytesOut)
{
    IFileSystem& fs = session.Fs();
    FileInfo info;
    if (fs.Inspect(file.path, info) && info.size > kMaxTextFile) {
        why = "larger than 64 MB";
        return std::nullopt;
    }
    std::string bytes;
    if (!fs.ReadFile(file.path, bytes)) {
        why = fs.LastError();
        return std::nullopt;
    }
    std::optional<std::string> text = DecodeTextFile(bytes);
    if (!text)
        why = "not a text file (binary data, or an encoding other than UTF-8, UTF-16 and Windows-1252)";
    // The raw bytes are handed back even when decoding fails. ReadDraft hashes these bytes, not
    // the decoded text, for the fingerprint.
    if (bytesOut)
        *bytesOut = std::move(bytes);
    return text;
}

// Matches the trimmed value against kPriorityNames[1] to [5] case-insensitively, or against the
// digits "1" to "5". Anything else, an empty value included, gives 0.
uint8_t PriorityNamed(std::string_view value)
{
    value = TrimWhite(value);
    for (uint8_t p = 1; p <= 5; ++p)
        if (EqualsNoCase(value, kPriorityNames[p]) || value == std::to_string(p))
            return p;
    return 0;
}

// Reads notes in three passes (see Run) and serves ConvertImportedHtml as its hooks. While one
// note is converted, m_current and m_files point at that note and its file store. LocalPicture and
// LocalLink resolve local addresses against them, copying files in or pointing links at other
// imported notes.
class CMarkdownReader : public IImportHtmlHooks {
public:
    explicit CMarkdownReader(CImportSession& session) : m_session(session) {}
    void Run(const std::vector<std::string>& paths);

    std::string Media(const CHtmlAttributes&) override { return {}; }
    std::optional<std::string> LocalPicture(std::string_view src, const CHtmlAttributes& attributes) override;
    std::optional<std::string> LocalLink(std::string_view href) override;

private:
    bool ReadDraft(CMarkdownFile& file);
    // The file a link of the current note names, when it lies inside the
    // folder imported; the reason otherwise.
    std::optional<std::string> Resolve(std::string_view url, std::string& why) const;
    // Copies a linked file in (once per note); its name in the note.
    std::optional<std::string> CopyLinked(const std::string& path, std::string_view url);

    CImportSession& m_session;
    // Maps the absolute path of each accepted note to its reserved id; the value is 0 between the
    // first pass and the reservation pass.
    std::map<std::string, NoteId> m_notesByPath;
    const CMarkdownFile* m_current = nullptr;
    // Set only around ConvertImportedHtml, since the CNoteFiles it points at lives inside one pass
    // of Run's last loop.
    CNoteFiles* m_files = nullptr;
    std::map<std::string, std::string> m_copied; // path -> name, for the current note
};

// First pass for one file: reads and decodes it, splits off the front matter, and fills the
// draft's source, tags, title, times, priority and fingerprint. The text itself is not kept; Run
// reads the file again when the note is written.
bool CMarkdownReader::ReadDraft(CMarkdownFile& file)
{
    std::string why, bytes;
    std::optional<std::string> text = ReadText(m_session, file, why, &bytes);
    if (!text) {
        m_session.Skip(file.path, "", why);
        return false;
    }
    CFrontMatter front = SplitFrontMatter(*text);
    CNoteDraft& draft = file.draft;
    draft.source = file.path;
    const size_t slash = file.relative.rfind('/');
    // The whole folder path below the root becomes one tag: "work/plans/a.md" is tagged
    // "work/plans". A file directly in the root gets no folder tag.
    if (slash != std::string::npos)
        draft.tags.push_back(file.relative.substr(0, slash)); // the folder it lies in
    for (const std::string& tag : front.tags)
        draft.tags.push_back(tag);
    std::string heading;
    if (file.markdown)
        (void)MarkdownToHtml(front.body, &heading);
    draft.title = !front.title.empty() ? front.title : !TrimWhite(heading).empty() ? std::string(TrimWhite(heading))
                                                                                 : Stem(LastPathComponent(file.path));
    const std::optional<int64_t> created = front.created.empty() ? std::nullopt : ParseExchangeTime(front.created);
    const std::optional<int64_t> modified = front.modified.empty() ? std::nullopt : ParseExchangeTime(front.modified);
    // A time that cannot be parsed is only warned about; the note is still imported with the
    // file's time in its place.
    if (!front.created.empty() && !created)
        m_session.Warn(file.path, draft.title, "its creation time \"" + front.created + "\" could not be read");
    if (!front.modified.empty() && !modified)
        m_session.Warn(file.path, draft.title, "its modification time \"" + front.modified + "\" could not be read");
    draft.modified = modified.value_or(file.modified);
    // With no created time given, created is the earlier of the file time and modified, so it
    // never comes after modified. A file time of 2000 and a front-matter modified of 1500 give
    // created 1500.
    draft.created = created.value_or(std::min(file.modified, draft.modified));
    draft.priority = PriorityNamed(front.priority);
    CMd5 print;
    // The fingerprint hashes the path below the root, a NUL byte and the raw file bytes. The NUL
    // keeps path "ab" with bytes "c" apart from path "a" with bytes "bc". Editing a file, moving
    // it, or importing it through a different root changes its fingerprint.
    print.Update(file.relative);
    print.Update(std::string_view("\0", 1));
    print.Update(bytes);
    draft.fingerprint = "markdown:" + print.FinishHex();
    return true;
}

std::optional<std::string> CMarkdownReader::Resolve(std::string_view url, std::string& why) const
{
    std::string_view bare = TrimWhite(url);
    if (bare.size() >= 2 && bare.front() == '<' && bare.back() == '>')
        bare = bare.substr(1, bare.size() - 2);
    std::string path;
    if (EqualsNoCase(bare.substr(0, 5), "file:")) {
        path = PathFromFileUrl(bare);
    } else {
        // For other addresses the query and fragment are cut before percent-decoding, so
        // "img/a%20b.png#x" names "img/a b.png".
        bare = bare.substr(0, bare.find_first_of("?#"));
        path = PercentDecode(bare);
    }
    if (path.empty()) {
        why = "an empty address";
        return std::nullopt;
    }
    const std::string folder = m_current->path.substr(0, m_current->path.rfind('/'));
    path = AbsolutePath(path.front() == '/' ? path : JoinPath(folder, path));
    const std::string& root = m_current->root;
    // The path must start with the root followed by a slash and a name. With root "/n", "/n/a.png"
    // passes, while "/nb/a.png" and "/n" itself are refused.
    if (path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 ||
        (root != "/" && path[root.size()] != '/')) {
        why = "it leads out of the folder imported";
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> CMarkdownReader::CopyLinked(const std::string& path, std::string_view url)
{
    // A file this note already copied gives its earlier name, so linking it twice stores it once.
    // Failures are not remembered, so each failed link is tried and warned about again.
    auto known = m_copied.find(path);
    if (known != m_copied.end())
        return known->second;
    const std::string& root = m_current->root;
    // Gives the path below the root: with root "/n", "/n/img/a.png" gives "img/a.png". With root
    // "/", only the leading slash is cut.
    const std::string relative = path.substr(root == "/" ? 1 : root.size() + 1);
    // Only a regular file reached through no symbolic link below the folder.
    std::unique_ptr<IFileHandle> in = OpenFileBelow(root, relative);
    if (!in) {
        const std::string reason = m_session.Fs().LastError();
        m_session.Warn(m_current->path, m_current->draft.title,
                       "links \"" + std::string(url) + "\", which could not be copied (" + reason + "); the link stays");
        return std::nullopt;
    }
    const std::string name = m_files->UniqueName(LastPathComponent(path));
    std::string error;
    if (!m_files->CopyIn(*in, path, name, error)) {
        // Once the session itself has failed, no warning is added for the copy.
        if (!m_session.Failed())
            m_session.Warn(m_current->path, m_current->draft.title,
                           "links \"" + std::string(url) + "\", which could not be copied (" + error + "); the link stays");
        return std::nullopt;
    }
    m_copied.emplace(path, name);
    return name;
}

std::optional<std::string> CMarkdownReader::LocalPicture(std::string_view src, const CHtmlAttributes&)
{
    if (m_session.Failed())
        return std::nullopt;
    std::string why;
    const std::optional<std::string> path = Resolve(src, why);
    if (!path) {
        m_session.Warn(m_current->path, m_current->draft.title,
                       "shows the picture \"" + std::string(src) + "\", which was not copied: " + why);
        return std::nullopt;
    }
    const std::optional<std::string> name = CopyLinked(*path, src);
    if (!name)
        return std::nullopt;
    return m_files->Html(*name);
}

std::optional<std::string> CMarkdownReader::LocalLink(std::string_view href)
{
    if (m_session.Failed())
        return std::nullopt;
    std::string why;
    const std::optional<std::string> path = Resolve(href, why);
    if (!path) {
        m_session.Warn(m_current->path, m_current->draft.title,
                       "links \"" + std::string(href) + "\", which was not copied: " + why + "; the link stays");
        return std::nullopt;
    }
    // A link to another note of this import becomes that note's page name, "<id>.htm". Ids are
    // reserved for every note before any is converted, so links to notes later in the order work
    // too.
    auto note = m_notesByPath.find(*path);
    if (note != m_notesByPath.end())
        return std::to_string(note->second) + ".htm"; // the note's page, beside this one
    const std::optional<std::string> name = CopyLinked(*path, href);
    if (!name)
        return std::nullopt;
    return m_files->Href(*name);
}

// Works in three passes: first every file's draft is read and filtered, then ids are reserved for
// all kept notes in order, and last each note is read again, converted and added. Reserving all
// ids first is what lets LocalLink point at notes not yet written.
void CMarkdownReader::Run(const std::vector<std::string>& paths)
{
    std::vector<CMarkdownFile> files;
    for (const std::string& path : paths)
        CollectFiles(m_session, path, files);

    std::vector<CMarkdownFile> notes;
    for (CMarkdownFile& file : files) {
        if (!m_session.Going())
            return;
        if (!ReadDraft(file))
            continue;
        // A fingerprint the session already holds means this file was imported before, so it is
        // skipped with the existing note's id.
        if (std::optional<NoteId> have = m_session.Duplicate(file.draft.fingerprint)) {
            m_session.Skip(file.path, file.draft.title, "already imported (note " + std::to_string(*have) + ")", *have);
            continue;
        }
        // The same absolute path can come twice when a folder and a file inside it are both given;
        // the first one is kept.
        if (m_notesByPath.count(file.path)) {
            m_session.Skip(file.path, file.draft.title, "the same file was named twice");
            continue;
        }
        m_notesByPath.emplace(file.path, 0);
        notes.push_back(std::move(file));
    }
    for (CMarkdownFile& file : notes) {
        file.id = m_session.ReserveId(file.draft.created);
        m_notesByPath[file.path] = file.id;
        m_session.SetTitleTarget(file.draft.title, file.id);
    }

    for (size_t i = 0; i < notes.size(); ++i) {
        CMarkdownFile& file = notes[i];
        if (!m_session.Going(file.draft.title, static_cast<int64_t>(i), static_cast<int64_t>(notes.size())))
            return;
        std::string why;
        std::optional<std::string> text = ReadText(m_session, file, why, nullptr);
        // The file is read again here and may have changed or gone since the first pass. If it is
        // no longer readable text, the note is skipped and its reserved id released.
        if (!text) {
            m_session.Skip(file.path, file.draft.title, why);
            m_session.ReleaseId(file.id);
            continue;
        }
        const CFrontMatter front = SplitFrontMatter(*text);
        // The heading that gave the title is not repeated in the text; with
        // a title in the front matter, every heading is the text's own.
        std::string heading;
        const std::string html = file.markdown ? MarkdownToHtml(front.body, front.title.empty() ? &heading : nullptr)
                                               : TextToHtml(front.body);
        // The hooks reach the current note and file store through these members during
        // ConvertImportedHtml. m_files is cleared right after because noteFiles ends with this
        // loop pass, and m_copied is cleared so copies stay per note.
        CNoteFiles noteFiles(m_session, file.id);
        m_current = &file;
        m_files = &noteFiles;
        m_copied.clear();
        const CImportedHtml body = ConvertImportedHtml(html, *this);
        m_files = nullptr;
        // When the session has failed or AddNote refuses the note, the files copied for it are
        // dropped and the whole run stops; notes added earlier remain.
        if (m_session.Failed() || !m_session.AddNote(file.draft, file.id, body.html, body.text, &noteFiles)) {
            m_session.DropFiles(noteFiles);
            return;
        }
    }
}

} // namespace

void ReadMarkdownNotes(CImportSession& session, const std::vector<std::string>& paths)
{
    CMarkdownReader reader(session);
    reader.Run(paths);
}
