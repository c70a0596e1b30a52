// Tomboy and Gnote notes: a folder of "<guid>.note" XML files, each a note
// whose text is mixed content with the editor's tags. The sync folders
// ("0/0/...", manifest.xml) and the backups beside them are not notes, and
// only the .note files directly in the folder are read.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "exchange/ExchangeTime.h"
#include "exchange/ImportHtml.h"
#include "exchange/ImportReaders.h"
#include "exchange/ImportSession.h"
#include "exchange/Md5.h"
#include "notes/InsertHtml.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace {

// The namespace a note's root element may carry; ParseNote also accepts a root that is in no
// namespace at all.
constexpr std::string_view kTomboyNs = "http://beatniksoftware.com/tomboy";
// Elements in this namespace become links in CContentWriter::Link, and the local name (internal or
// url) decides how the target is made into an address.
constexpr std::string_view kLinkNs = "http://beatniksoftware.com/tomboy/link";
// Elements in this namespace change the font size: small, large and huge map to HTML font sizes 2,
// 4 and 6, and any other name keeps only its children.
constexpr std::string_view kSizeNs = "http://beatniksoftware.com/tomboy/size";
// ParseNote checks this limit against the size the file system reports, before any byte is read.
constexpr int64_t kMaxNoteFile = 64 * 1024 * 1024;

using DocPtr = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// Returns the element's local name, or an empty view when libxml2 gives none, so that comparing it
// with a literal never reads through a null pointer.
std::string_view Name(const xmlNode* node)
{
    return node->name ? std::string_view(reinterpret_cast<const char*>(node->name)) : std::string_view();
}

// Returns the namespace URI the node is bound to, or an empty view for a node in no namespace.
// That empty result is what lets a root without a namespace pass ParseNote.
std::string_view Namespace(const xmlNode* node)
{
    return node->ns && node->ns->href ? std::string_view(reinterpret_cast<const char*>(node->ns->href))
                                      : std::string_view();
}

// Returns the text of the node and all its descendants, copied out so that the libxml2 buffer is
// freed at once; a null result becomes an empty string.
std::string Content(const xmlNode* node)
{
    xmlChar* value = xmlNodeGetContent(node);
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

// Returns the first element child with this local name, in any namespace. A null node yields null,
// so a nested call such as Child(Child(root, "text"), "note-content") needs no check between the
// two.
const xmlNode* Child(const xmlNode* node, std::string_view name)
{
    for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && Name(child) == name)
            return child;
    return nullptr;
}

// Holds one file as it moves through ReadTomboyNotes: path and name come from the listing,
// ReadMetadata fills draft, and id is set only after every note's metadata has been read.
struct CTomboyNote {
    std::string path;
    std::string name; // the file's name
    CNoteDraft draft;
    NoteId id = 0;
};

// Reads and parses a note file; null with `why` set when it is not one.
DocPtr ParseNote(IFileSystem& fs, const std::string& path, std::string& bytes, std::string& why)
{
    // Every refusal returns this empty pointer; it carries the same deleter as a parsed document.
    DocPtr none(nullptr, xmlFreeDoc);
    FileInfo info;
    // A symbolic link gets its own reason, so the user learns that the link was not followed.
    if (!fs.Inspect(path, info) || info.kind != FileKind::File) {
        why = info.kind == FileKind::Link ? "a symbolic link" : "not a file";
        return none;
    }
    if (info.size > kMaxNoteFile) {
        why = "larger than 64 MB";
        return none;
    }
    if (!fs.ReadFile(path, bytes)) {
        why = fs.LastError();
        return none;
    }
    // xmlReadMemory takes the length as an int, so a longer buffer is refused here rather than cut
    // short by the cast below.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        why = "too large";
        return none;
    }
    // The error is cleared first, so that the error read after a failed parse belongs to this file
    // and not to an earlier one.
    xmlResetLastError();
    // XML_PARSE_NONET stops the parser from fetching anything over the network. The NOERROR and
    // NOWARNING flags keep libxml2 from printing; the message is taken from xmlGetLastError
    // instead.
    DocPtr doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path.c_str(), nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
               xmlFreeDoc);
    if (!doc) {
        const xmlError* error = xmlGetLastError();
        why = "not well-formed XML";
        if (error && error->message)
            why += " (line " + std::to_string(error->line) + ": " + std::string(TrimWhite(error->message)) + ")";
        return none;
    }
    // A note of Tomboy's declares no entities; entities that grow when
    // their text is taken are refused before any is.
    if (doc->intSubset || doc->extSubset) {
        why = "not a Tomboy note (it has a document type declaration)";
        return none;
    }
    // A note needs a root named note and a text/note-content element below it. The second pass
    // relies on that content being there.
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || Name(root) != "note" || (Namespace(root) != kTomboyNs && !Namespace(root).empty()) ||
        !Child(Child(root, "text"), "note-content")) {
        why = "not a Tomboy note";
        return none;
    }
    return doc;
}

// The note's HTML from its note-content, the first line (its title) left out.
class CContentWriter {
public:
    // The session is kept by reference so that internal link titles can be looked up; the writer
    // must not outlive it.
    CContentWriter(CImportSession& session) : m_session(session) {}

    // Walks the children in document order. ReadTomboyNotes starts it on note-content at depth 0,
    // each level adds one, and Node checks the count.
    void Children(const xmlNode* node, int depth)
    {
        for (const xmlNode* child = node->children; child; child = child->next)
            Node(child, depth + 1);
    }

    // The results. m_html uses <br> and list tags, and m_text holds the same lines with newlines;
    // the title line is in neither.
    std::string m_html;
    std::string m_text;

private:
    // Drops each run until one holds a newline, and keeps only what follows it. For example,
    // "Shop\nmilk\neggs" gives milk<br>eggs in m_html and "milk\neggs" in m_text.
    void Text(std::string_view text)
    {
        if (m_skippingTitle) {
            const size_t nl = text.find('\n');
            if (nl == std::string_view::npos)
                return;
            m_skippingTitle = false;
            text.remove_prefix(nl + 1);
        }
        size_t start = 0;
        // The <= lets a run that ends in a newline go round once more and add the empty last line;
        // the npos case breaks out.
        while (start <= text.size()) {
            const size_t nl = text.find('\n', start);
            const std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
            m_html += HtmlText(line);
            m_text += line;
            if (nl == std::string_view::npos)
                break;
            m_html += "<br>";
            m_text += '\n';
            start = nl + 1;
        }
    }

    void Wrap(const xmlNode* node, int depth, std::string_view open, std::string_view close)
    {
        m_html += open;
        Children(node, depth);
        m_html += close;
    }

    void Node(const xmlNode* node, int depth)
    {
        // An element more than 512 levels deep is dropped with all its contents, which bounds the
        // recursion on deeply nested input.
        if (depth > 512)
            return;
        // CDATA counts as ordinary text; comments and processing instructions fall through to the
        // return below and add nothing.
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            Text(Content(node));
            return;
        }
        if (node->type != XML_ELEMENT_NODE)
            return;
        const std::string_view name = Name(node);
        const std::string_view ns = Namespace(node);
        // For example, <size:large>x</size:large> becomes <font size="4">x</font>.
        if (ns == kSizeNs) {
            const std::string_view size = name == "small" ? "2" : name == "large" ? "4" : name == "huge" ? "6" : "";
            if (size.empty())
                Children(node, depth);
            else
                Wrap(node, depth, "<font size=\"" + std::string(size) + "\">", "</font>");
            return;
        }
        if (ns == kLinkNs) {
            Link(node, depth, name);
            return;
        }
        if (name == "bold")
            Wrap(node, depth, "<b>", "</b>");
        else if (name == "italic")
            Wrap(node, depth, "<i>", "</i>");
        else if (name == "strikethrough")
            Wrap(node, depth, "<s>", "</s>");
        else if (name == "highlight")
            Wrap(node, depth, "<span style=\"background-color: #ffff00\">", "</span>");
        else if (name == "monospace")
            Wrap(node, depth, "<tt>", "</tt>");
        else if (name == "underline")
            Wrap(node, depth, "<u>", "</u>");
        else if (name == "list") {
            // A list ends the skipping of the title, so that a list in the first line is not
            // swallowed while waiting for a newline. The <br> before it is dropped because the
            // list starts a new line itself.
            m_skippingTitle = false;
            DropTrailingBreak();
            Wrap(node, depth, "<ul>", "</ul>");
            if (!m_text.empty() && m_text.back() != '\n')
                m_text += '\n';
        } else if (name == "list-item") {
            // Each item is closed after its children, and m_text gets a newline unless it already
            // ends in one.
            m_html += "<li>";
            Children(node, depth);
            // The line break that ends the item is the item's end.
            DropTrailingBreak();
            m_html += "</li>";
            if (!m_text.empty() && m_text.back() != '\n')
                m_text += '\n';
        } else
            Children(node, depth);
    }

    // Removes a single trailing <br> from m_html only; m_text keeps its newline.
    void DropTrailingBreak()
    {
        if (m_html.ends_with("<br>"))
            m_html.resize(m_html.size() - 4);
    }

    // Makes the href from the element's whole text, trimmed. When no address comes of it, the
    // children are written without a link.
    void Link(const xmlNode* node, int depth, std::string_view kind)
    {
        const std::string target(TrimWhite(Content(node)));
        std::string href;
        if (kind == "internal") {
            // Titles are looked up in the session, which ReadTomboyNotes filled for every note of
            // this import before any content was written; an unknown title gives no link.
            if (std::optional<NoteId> id = m_session.NoteTitled(target))
                href = std::to_string(*id) + ".htm"; // the note's page, beside this one
        } else if (kind == "url") {
            if (target.find("://") != std::string::npos || target.starts_with("mailto:"))
                href = target;
            else if (target.starts_with("/"))
                href = "file://" + target;
            else if (target.find('@') != std::string::npos && target.find('/') == std::string::npos)
                href = "mailto:" + target;
            else if (!target.empty())
                href = "http://" + target;
        }
        if (href.empty()) {
            Children(node, depth);
            return;
        }
        // The href is escaped for the attribute, and the link text comes from the children, so
        // their formatting is kept.
        Wrap(node, depth, "<a href=\"" + HtmlAttribute(href) + "\">", "</a>");
    }

    CImportSession& m_session;
    // True until the first newline of the content has been passed, or until a list starts.
    bool m_skippingTitle = true;
};

// The note files a path names: itself, or the .note files directly in a folder.
void CollectFiles(CImportSession& session, const std::string& path, std::vector<std::string>& files)
{
    IFileSystem& fs = session.Fs();
    FileInfo info;
    // A missing path is reported and skipped; the other paths are still collected.
    if (!fs.Inspect(path, info) || info.kind == FileKind::Missing) {
        session.Skip(path, "", "no such file or folder");
        return;
    }
    // A link to a folder is listed like a folder. Anything else is handed on as a file, and
    // ParseNote refuses it later if it is not a regular file.
    if (info.kind != FileKind::Folder && !(info.kind == FileKind::Link && fs.IsFolder(path))) {
        files.push_back(path);
        return;
    }
    std::vector<FolderEntry> entries;
    if (!fs.ListFolderEntries(path, entries)) {
        session.Skip(path, "", fs.LastError());
        return;
    }
    // Sorting by name gives the same import order on every run, whatever order the file system
    // lists in.
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    size_t found = 0;
    for (const FolderEntry& entry : entries) {
        // The name must be longer than the five characters of ".note", and letter case in the
        // suffix is ignored.
        if (entry.name.size() <= 5 || !EqualsNoCase(std::string_view(entry.name).substr(entry.name.size() - 5), ".note"))
            continue;
        // A .note entry that is a link or a folder is reported rather than followed.
        if (entry.info.kind != FileKind::File) {
            session.Skip(JoinPath(path, entry.name), "", entry.info.kind == FileKind::Link ? "a symbolic link" : "not a file");
            continue;
        }
        files.push_back(JoinPath(path, entry.name));
        ++found;
    }
    // A folder with nothing to import is reported once, so that the user sees why nothing came of
    // it.
    if (found == 0)
        session.Skip(path, "", "no .note files in it");
}

// Title, times, tags and fingerprint; false (skipped, with the reason) when it is no note to import.
bool ReadMetadata(CImportSession& session, CTomboyNote& note)
{
    // The bytes are kept after the parse because the fingerprint below hashes the exact file
    // content.
    std::string bytes, why;
    const DocPtr doc = ParseNote(session.Fs(), note.path, bytes, why);
    if (!doc) {
        session.Skip(note.path, "", why);
        return false;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    CNoteDraft& draft = note.draft;
    draft.source = note.path;
    const xmlNode* titleNode = Child(root, "title");
    draft.title = titleNode ? std::string(TrimWhite(Content(titleNode))) : std::string();
    // Without a usable title element, the first line of note-content is used; ParseNote has
    // already made sure that element exists.
    if (draft.title.empty()) {
        // The first line of the text is the title Tomboy shows.
        const std::string text = Content(Child(Child(root, "text"), "note-content"));
        draft.title = std::string(TrimWhite(std::string_view(text).substr(0, text.find('\n'))));
    }
    bool notebookTemplate = false;
    // A tag "system:notebook:Work" becomes the tag Work. Other system: tags and empty ones are
    // dropped, and system:template marks the note as a template.
    if (const xmlNode* tags = Child(root, "tags")) {
        for (const xmlNode* tag = tags->children; tag; tag = tag->next) {
            if (tag->type != XML_ELEMENT_NODE || Name(tag) != "tag")
                continue;
            const std::string value(TrimWhite(Content(tag)));
            constexpr std::string_view kNotebook = "system:notebook:";
            if (value == "system:template")
                notebookTemplate = true;
            else if (value.starts_with(kNotebook))
                draft.tags.push_back(value.substr(kNotebook.size()));
            else if (!value.starts_with("system:") && !value.empty())
                draft.tags.push_back(value);
        }
    }
    // The skip comes after all tags have been read, so that it can name the note's title.
    if (notebookTemplate) {
        session.Skip(note.path, draft.title, "a template for new notes, not a note");
        return false;
    }
    // A missing element gives no value and no message. A present element that cannot be read gives
    // no value and a warning.
    auto timeOf = [&](std::string_view element) -> std::optional<int64_t> {
        const xmlNode* node = Child(root, element);
        if (!node)
            return std::nullopt;
        const std::string text = Content(node);
        std::optional<int64_t> t = ParseExchangeTime(text);
        if (!t)
            session.Warn(note.path, draft.title,
                         "its " + std::string(element) + " \"" + std::string(TrimWhite(text)) + "\" could not be read");
        return t;
    };
    const std::optional<int64_t> created = timeOf("create-date");
    const std::optional<int64_t> changed = timeOf("last-change-date");
    // Creation falls back to the change time, then to the session's time, and modification falls
    // back to creation. For example, a note with only last-change-date gets that value for both.
    draft.created = created.value_or(changed.value_or(session.Now()));
    draft.modified = changed.value_or(draft.created);
    // Hashes the file name, a zero byte and then the bytes. The zero byte keeps the name apart
    // from the content, and equal name and bytes always give the same fingerprint.
    CMd5 print;
    print.Update(note.name);
    print.Update(std::string_view("\0", 1));
    print.Update(bytes);
    draft.fingerprint = "tomboy:" + print.FinishHex();
    return true;
}

} // namespace

// Works in passes: it collects the files, reads the metadata and drops duplicates, reserves ids
// and registers titles, and then parses each file again to add its content.
void ReadTomboyNotes(CImportSession& session, const std::vector<std::string>& paths)
{
    std::vector<std::string> files;
    for (const std::string& path : paths)
        CollectFiles(session, path, files);

    // First every note's title and time, so that links between them find their NoteIds.
    std::vector<CTomboyNote> notes;
    for (const std::string& path : files) {
        // Returning at this point leaves nothing reserved, because ids are taken only after this
        // loop.
        if (!session.Going())
            return;
        CTomboyNote note;
        note.path = path;
        note.name = std::string(LastPathComponent(path));
        if (!ReadMetadata(session, note))
            continue;
        if (std::optional<NoteId> have = session.Duplicate(note.draft.fingerprint)) {
            session.Skip(note.path, note.draft.title, "already imported (note " + std::to_string(*have) + ")", *have);
            continue;
        }
        // Two paths to the same file, or two copies in different folders with the same name and
        // bytes, have one fingerprint; only the first of them is kept.
        bool twice = false;
        for (const CTomboyNote& other : notes)
            twice = twice || other.draft.fingerprint == note.draft.fingerprint;
        if (twice) {
            session.Skip(note.path, note.draft.title, "the same note was named twice");
            continue;
        }
        notes.push_back(std::move(note));
    }
    // Every id and title is registered before any content is written, so an internal link to a
    // note later in the list still resolves.
    for (CTomboyNote& note : notes) {
        note.id = session.ReserveId(note.draft.created);
        session.SetTitleTarget(note.draft.title, note.id);
    }

    for (size_t i = 0; i < notes.size(); ++i) {
        CTomboyNote& note = notes[i];
        if (!session.Going(note.draft.title, static_cast<int64_t>(i), static_cast<int64_t>(notes.size())))
            return;
        std::string bytes, why;
        // The file is parsed again rather than kept from the first pass, so only one document is
        // held at a time. A file that no longer parses gives its reserved id back.
        const DocPtr doc = ParseNote(session.Fs(), note.path, bytes, why);
        if (!doc) { // changed since it was first read
            session.Skip(note.path, note.draft.title, why);
            session.ReleaseId(note.id);
            continue;
        }
        const xmlNode* content = Child(Child(xmlDocGetRootElement(doc.get()), "text"), "note-content");
        CContentWriter writer(session);
        writer.Children(content, 0);
        // A failed AddNote ends the whole import, whereas a bad file is only skipped.
        if (!session.AddNote(note.draft, note.id, writer.m_html, writer.m_text, nullptr))
            return;
    }
}
