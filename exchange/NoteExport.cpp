/*
 * Exports the notes of one named tab, or of all notes, into a folder as HTML pages or Markdown
 * files, copying the bin-folder files they link. The constructor gathers notes and tab listings
 * into m_notes and m_tabs. Run opens a CExportFolder, runs RunHtml or RunMarkdown, and finishes
 * the folder. Each pass first reserves a file name per note, then reads every stored page through
 * ReadPage, rewrites addresses with CLinkTargets and a per-note CNoteFileCopies, and writes the
 * result. A note whose page or file cannot be read becomes a problem in m_report, while errors
 * making folders, copying or writing stop the whole export.
 */
#include "exchange/NoteExport.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>

#include <limits>
#include <map>
#include <unordered_map>

#include "exchange/ExchangeTime.h"
#include "exchange/ExportFolder.h"
#include "exchange/HtmlToMarkdown.h"
#include "exchange/MarkdownText.h"
#include "notes/InsertHtml.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "store/NoteDatabase.h"
#include "store/StoreUrl.h"

namespace {

// Pages over 256 MiB (268,435,456 bytes) are not read; the note is reported and left out.
constexpr int64_t kMaxPage = 256 * 1024 * 1024;

using DocPtr = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// A relative path as a URL: what is not a letter, digit or safe mark escaped
// (parentheses too, which would end a Markdown link).
std::string EncodePath(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            std::string_view("-._~/!$&'*+,;=:@").find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

// Compares the extension after the last dot, lower-cased; a name with no dot is never a picture.
bool IsPictureName(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string ext = ToLowerAscii(name.substr(dot + 1));
    return ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "gif" || ext == "bmp" || ext == "webp";
}

// The name a file of the bin folder was inserted under: after "<NoteId>_".
std::string DisplayName(const std::string& stored)
{
    const size_t underscore = stored.find('_');
    return underscore == std::string::npos || underscore + 1 == stored.size() ? stored : stored.substr(underscore + 1);
}

// Values outside 1 to 5, zero included, are shown as the name at index 3.
std::string Priority(uint8_t priority)
{
    return priority >= 1 && priority <= 5 ? kPriorityNames[priority] : kPriorityNames[3];
}

// Works on the character positions of FormatIsoUtc's text: the character at index 10 becomes a
// space, the last one is dropped, and the first 16 characters are kept with " UTC" added. On the
// usual ISO layout this leaves the date, hours and minutes.
std::string ShownTime(int64_t t)
{
    std::string iso = FormatIsoUtc(t);
    iso[10] = ' ';
    iso.pop_back();
    return iso.substr(0, 16) + " UTC";
}

// Where the page's links lead: the note's files, other notes, or elsewhere.
class CLinkTargets {
public:
    CLinkTargets(const std::string& htmlFolder, const std::string& binFolder)
        : m_binUrl(FileUrlFromPath(binFolder) + "/"), m_htmlUrl(FileUrlFromPath(htmlFolder) + "/")
    {
    }

    // The name in the bin folder a URL names ("bin/<name>", "./bin/<name>",
    // or the bin folder's file:// URL), decoded; empty for anything else.
    std::string BinFile(std::string_view url) const
    {
        url = TrimWhite(url);
        url = url.substr(0, url.find_first_of("?#"));
        std::string_view rest;
        if (url.starts_with("./"))
            url.remove_prefix(2);
        if (url.starts_with("bin/"))
            rest = url.substr(4);
        else if (url.starts_with(m_binUrl))
            rest = url.substr(m_binUrl.size());
        else
            return {};
        // The decoded name must be a single component with no NUL and must not be "." or "..". So
        // "./bin/12_a%20b.png?x" gives "12_a b.png", while "bin/sub/x.png" gives nothing.
        std::string name = PercentDecode(rest);
        if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
            name == "." || name == "..")
            return {};
        return name;
    }

    // The NoteId of a note page a URL names ("<NoteId>.htm" beside the page, or its file:// URL).
    std::optional<NoteId> NotePage(std::string_view url) const
    {
        url = TrimWhite(url);
        url = url.substr(0, url.find_first_of("?#"));
        if (url.starts_with(m_htmlUrl))
            url.remove_prefix(m_htmlUrl.size());
        if (!url.ends_with(".htm") || url.size() <= 4)
            return std::nullopt;
        const std::string_view digits = url.substr(0, url.size() - 4);
        // Only digits are allowed, at most 18 of them, which always fits in an int64. "42.htm"
        // gives 42, while "42.html" or a page in another folder gives none.
        if (digits.find_first_not_of("0123456789") != std::string_view::npos || digits.size() > 18)
            return std::nullopt;
        return ParseLeadingInt64(digits);
    }

private:
    std::string m_binUrl, m_htmlUrl;
};

// Copies the note's files it links into a folder of the export, each once.
class CNoteFileCopies {
public:
    CNoteFileCopies(CExportFolder& folder, IFileSystem& fs, const std::string& binFolder, CExportReport& report,
                    const CExportNote& note)
        : m_folder(folder), m_fs(fs), m_binFolder(binFolder), m_report(report), m_note(note)
    {
    }

    // The files' folder, made when the first file needs it.
    std::function<std::string()> makeFolder;

    // The exported file's path relative to the export's top, or none (a problem noted).
    std::optional<std::string> Copy(const std::string& stored, std::string& error)
    {
        auto known = m_copied.find(stored);
        if (known != m_copied.end())
            return known->second;
        std::unique_ptr<IFileHandle> in = OpenFileBelow(m_binFolder, stored);
        // An unreadable file is noted as a problem and remembered as none, but error stays empty,
        // so the export goes on and the link keeps its old address.
        if (!in) {
            m_report.problems.push_back({m_note.noteId, m_note.title, {},
                                         "its file " + stored + " could not be read (" + m_fs.LastError() + ")"});
            m_copied.emplace(stored, std::nullopt);
            return std::nullopt;
        }
        if (m_filesFolder.empty()) {
            m_filesFolder = makeFolder();
            // A folder that cannot be made sets error, which both passes treat as a failure of the
            // whole export.
            if (m_filesFolder.empty()) {
                error = "the files' folder could not be made";
                return std::nullopt;
            }
        }
        const std::string name = DisplayName(stored);
        const size_t dot = name.rfind('.');
        // The split is on the display name, so "12_photo.jpg" becomes stem "photo" and extension
        // ".jpg"; a name with only a leading dot gets no extension.
        const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
        const std::string relative = m_folder.Reserve(m_filesFolder, SafeFileStem(stem), SafeExtension(ext));
        // A failed copy is not remembered and returns none, with the error that Copy set.
        if (!m_folder.Copy(*in, relative, error))
            return std::nullopt;
        m_copied.emplace(stored, relative);
        return relative;
    }

private:
    // Control characters and the listed marks, space included, become '_'. An extension still
    // longer than 16 characters is dropped whole.
    static std::string SafeExtension(const std::string& ext)
    {
        std::string out;
        for (char c : ext)
            out += (static_cast<unsigned char>(c) < 0x20 || std::string_view("/\\:*?\"<>| ").find(c) != std::string_view::npos)
                       ? '_'
                       : c;
        return out.size() > 16 ? std::string() : out;
    }

    CExportFolder& m_folder;
    IFileSystem& m_fs;
    // Held by reference, so the bin folder's string must outlive this object, as CNoteExport's
    // member does.
    const std::string& m_binFolder;
    CExportReport& m_report;
    const CExportNote& m_note;
    std::string m_filesFolder;
    std::map<std::string, std::optional<std::string>> m_copied;
};

// Searches depth-first in document order over node and its following siblings, returning the first
// element with that name in any case. The recursion goes as deep as the tree nests.
const xmlNode* FindElement(const xmlNode* node, std::string_view name)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && EqualsNoCase(reinterpret_cast<const char*>(node->name), name))
            return node;
        if (const xmlNode* inside = FindElement(node->children, name))
            return inside;
    }
    return nullptr;
}

// Writes one section per tab, each note row linking its HTML file by stem, with names and titles
// escaped. The created column is formatted from the NoteId, which this code treats as a time.
std::string IndexPage(const std::vector<CExportNote>& notes, const std::vector<CExportTab>& tabs)
{
    std::string html =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Quillnote notes</title>\n"
        "<style>body{font-family: sans-serif; margin: 1em 2em} table{border-collapse: collapse} "
        "th,td{border: 1px solid #ccc; padding: 3px 8px; text-align: left} th{background: #eee}</style>\n"
        "</head>\n<body>\n<h1>Quillnote notes</h1>\n";
    for (const CExportTab& tab : tabs) {
        html += "<h2>" + HtmlText(tab.name) + "</h2>\n";
        if (tab.notes.empty()) {
            html += "<p>No notes.</p>\n";
            continue;
        }
        html += "<table>\n<tr><th>Title</th><th>Tags</th><th>Priority</th><th>Created</th><th>Modified</th></tr>\n";
        for (size_t index : tab.notes) {
            const CExportNote& note = notes[index];
            std::string tags;
            for (size_t i = 0; i < note.tags.size(); ++i)
                tags += (i ? ", " : "") + note.tags[i];
            html += "<tr><td><a href=\"" + HtmlAttribute(EncodePath(note.stem + ".html")) + "\">" +
                    HtmlText(note.title) + "</a></td><td>" + HtmlText(tags) + "</td><td>" +
                    HtmlText(Priority(note.priority)) + "</td><td><time datetime=\"" + FormatIsoUtc(note.noteId) +
                    "\">" + ShownTime(note.noteId) + "</time></td><td><time datetime=\"" +
                    FormatIsoUtc(note.modified) + "\">" + ShownTime(note.modified) + "</time></td></tr>\n";
        }
        html += "</table>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

// Serves HtmlToMarkdown. Address rewrites bin-folder addresses to the copied file's path and note
// pages to the other note's .md file, and leaves every other address as given. A copy that fails
// for a reason other than an unreadable file still keeps the address, but leaves its error in
// m_error. RunMarkdown reads m_error after conversion to stop the export.
class CMarkdownLinks : public IMarkdownLinks {
public:
    CMarkdownLinks(const CLinkTargets& targets, CNoteFileCopies& copies,
                   const std::unordered_map<NoteId, const CExportNote*>& exported)
        : m_targets(targets), m_copies(copies), m_exported(exported)
    {
    }

    std::string Address(std::string_view url, bool) override
    {
        const std::string stored = m_targets.BinFile(url);
        if (!stored.empty()) {
            if (std::optional<std::string> relative = m_copies.Copy(stored, m_error))
                return EncodePath(*relative);
            return std::string(url);
        }
        if (std::optional<NoteId> id = m_targets.NotePage(url)) {
            auto it = m_exported.find(*id);
            if (it != m_exported.end())
                return EncodePath(it->second->stem + ".md");
        }
        return std::string(url);
    }
    // True only for a bin-folder address with a picture extension; no file is copied here.
    bool IsHeldPicture(std::string_view url) override
    {
        const std::string stored = m_targets.BinFile(url);
        return !stored.empty() && IsPictureName(stored);
    }
    const std::string& Error() const { return m_error; }

private:
    const CLinkTargets& m_targets;
    CNoteFileCopies& m_copies;
    const std::unordered_map<NoteId, const CExportNote*>& m_exported;
    std::string m_error;
};

} // namespace

// Compares case-insensitively, also taking "md" for Markdown; any other name gives none.
std::optional<ExportFormat> ExportFormatNamed(std::string_view name)
{
    if (EqualsNoCase(name, "html"))
        return ExportFormat::Html;
    if (EqualsNoCase(name, "markdown") || EqualsNoCase(name, "md"))
        return ExportFormat::Markdown;
    return std::nullopt;
}

// Gathers the notes of the named tab, or of all notes, into m_notes, looking up tag names and
// leaving out tag ids that are 0 or unknown. A missing tab records the failure and leaves m_notes
// empty, which Run turns into a false return. indexOf lets each tab listing name notes by their
// position in m_notes, so notes outside the chosen set are never listed.
CNoteExport::CNoteExport(CNoteDatabase& db, CExportOptions options, IFileSystem* fs)
    : m_options(std::move(options)), m_fs(fs ? *fs : db.FileSystem())
{
    // libxml2's parser is set up before any page is parsed.
    xmlInitParser();
    m_htmlFolder = db.HtmlFolder();
    m_binFolder = db.BinFolder();
    m_report.folder = AbsolutePath(m_options.folder);
    std::vector<const CNoteRecord*> chosen;
    const CTabRecord* only = nullptr;
    if (!m_options.tab.empty()) {
        only = db.Tabs().Find(m_options.tab);
        if (!only) {
            m_report.tabMissing = true;
            m_report.failure = "no tab named \"" + m_options.tab + "\"";
            return;
        }
        chosen = db.GetTabNotes(TabKind::User, only);
    } else {
        chosen = db.GetTabNotes(TabKind::AllNotes);
    }
    std::unordered_map<NoteId, size_t> indexOf;
    for (const CNoteRecord* record : chosen) {
        CExportNote note;
        note.noteId = record->m_noteId;
        note.title = record->m_title;
        for (int32_t id : record->m_tagIds)
            if (const CTagRecord* tag = id ? db.Tags().Find(id) : nullptr)
                note.tags.push_back(tag->m_name);
        note.priority = record->m_priority;
        note.modified = record->m_modified;
        note.fileName = record->m_fileName;
        indexOf.emplace(note.noteId, m_notes.size());
        m_notes.push_back(std::move(note));
    }
    // The index lists the notes of each tab, and all of them last.
    std::vector<const CTabRecord*> tabs;
    // With one tab chosen, the index lists only that tab; otherwise it lists every tab, then "All
    // Notes" with every note.
    if (only)
        tabs.push_back(only);
    else
        for (const CTabRecord& tab : db.Tabs())
            tabs.push_back(&tab);
    for (const CTabRecord* tab : tabs) {
        CExportTab listed{tab->m_name, {}};
        for (const CNoteRecord* record : db.GetTabNotes(TabKind::User, tab))
            if (auto it = indexOf.find(record->m_noteId); it != indexOf.end())
                listed.notes.push_back(it->second);
        m_tabs.push_back(std::move(listed));
    }
    if (!only) {
        CExportTab all{"All Notes", {}};
        for (size_t i = 0; i < m_notes.size(); ++i)
            all.notes.push_back(i);
        m_tabs.push_back(std::move(all));
    }
}

CNoteExport::~CNoteExport() = default;

// Reads the page below the HTML folder whole, from offset 0, and cuts the string to the bytes
// actually read. A missing file, failed Inspect, oversized page or failed read is reported as a
// problem and the note is left out.
std::optional<std::string> CNoteExport::ReadPage(const CExportNote& note)
{
    std::unique_ptr<IFileHandle> file = OpenFileBelow(m_htmlFolder, note.fileName);
    FileInfo info;
    std::string bytes;
    bool ok = file && file->Inspect(info) && info.size <= kMaxPage;
    if (ok) {
        bytes.resize(static_cast<size_t>(info.size));
        size_t got = 0;
        ok = file->ReadAt(bytes.data(), bytes.size(), 0, got);
        bytes.resize(got);
    }
    if (!ok) {
        m_report.problems.push_back({note.noteId, note.title, {},
                                     "its page " + note.fileName + " could not be read (" +
                                         (info.size > kMaxPage ? std::string("larger than 256 MB") : m_fs.LastError()) +
                                         "); the note was left out"});
        return std::nullopt;
    }
    return DecodeUtf16File(bytes);
}

// A missing tab returns false at once, its failure already set. Otherwise the export folder is
// opened, the chosen format is run, and the folder is finished whatever the outcome. An error from
// finishing is kept only when no earlier failure was recorded. Returns true only when the pass
// succeeded and no failure was set.
bool CNoteExport::Run(IExchangeProgress& progress)
{
    if (m_report.tabMissing)
        return false;
    CExportFolder folder(m_fs, m_options.folder);
    if (!folder.Open(m_report.failure))
        return false;
    m_report.folder = folder.Root();
    const bool ok = m_options.format == ExportFormat::Html ? RunHtml(folder, progress) : RunMarkdown(folder, progress);
    std::string error;
    // What was written is listed and on the disk, also after a cancel.
    if (!folder.Finish(error) && m_report.failure.empty())
        m_report.failure = error;
    return ok && m_report.failure.empty();
}

// Every note's file name is reserved before any page is written, so links between notes can point
// at files not yet written. byId holds pointers into m_notes, which must not grow from here on.
// Each page is then parsed, its addresses rewritten, a title and header added, and the result
// written; the index page comes last.
bool CNoteExport::RunHtml(CExportFolder& folder, IExchangeProgress& progress)
{
    std::unordered_map<NoteId, const CExportNote*> byId;
    for (CExportNote& note : m_notes) {
        std::string file = folder.Reserve("", SafeFileStem(note.title), ".html");
        // Reserve's result ends in ".html", whose five characters are cut to leave the stem.
        note.stem = file.substr(0, file.size() - 5);
        byId.emplace(note.noteId, &note);
    }
    const CLinkTargets targets(m_htmlFolder, m_binFolder);
    for (size_t i = 0; i < m_notes.size(); ++i) {
        const CExportNote& note = m_notes[i];
        progress.OnNote(note.title, static_cast<int64_t>(i), static_cast<int64_t>(m_notes.size()));
        // A cancel leaves the pages written so far in place; Run still finishes the folder.
        if (progress.Cancelled()) {
            m_report.cancelled = true;
            return false;
        }
        const std::optional<std::string> page = ReadPage(note);
        if (!page)
            continue;
        // Parse errors and warnings are silenced, no network is used, and any encoding the page
        // declares is ignored, since the text handed over is already UTF-8. A page too large for
        // an int is not parsed and is reported as unreadable HTML.
        constexpr int kOptions = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC;
        DocPtr doc(page->size() < static_cast<size_t>(std::numeric_limits<int>::max())
                       ? htmlReadMemory(page->data(), static_cast<int>(page->size()), nullptr, "UTF-8", kOptions)
                       : nullptr,
                   xmlFreeDoc);
        if (!doc) {
            m_report.problems.push_back({note.noteId, note.title, {}, "its page could not be read as HTML"});
            continue;
        }
        CNoteFileCopies copies(folder, m_fs, m_binFolder, m_report, note);
        std::string error;
        copies.makeFolder = [&folder, &note, &error]() -> std::string {
            const std::string files = folder.Reserve("", note.stem + "_files", "");
            return folder.MakeFolder(files, error) ? files : std::string();
        };
        // Every address into the bin folder or another note's page, rewritten.
        std::vector<xmlNode*> pending{xmlDocGetRootElement(doc.get())};
        while (!pending.empty() && error.empty()) {
            xmlNode* node = pending.back();
            pending.pop_back();
            if (!node)
                continue;
            for (xmlNode* child = node->children; child; child = child->next)
                if (child->type == XML_ELEMENT_NODE)
                    pending.push_back(child);
            for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                const std::string name = ToLowerAscii(reinterpret_cast<const char*>(attribute->name));
                // Only href, src and background, matched case-insensitively, can hold addresses
                // rewritten here.
                if (name != "href" && name != "src" && name != "background")
                    continue;
                xmlChar* raw = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute));
                const std::string value = raw ? reinterpret_cast<const char*>(raw) : "";
                xmlFree(raw);
                std::string replaced;
                const std::string stored = targets.BinFile(value);
                if (!stored.empty()) {
                    if (std::optional<std::string> relative = copies.Copy(stored, error))
                        replaced = EncodePath(*relative);
                } else if (std::optional<NoteId> id = targets.NotePage(value)) {
                    if (auto it = byId.find(*id); it != byId.end())
                        replaced = EncodePath(it->second->stem + ".html");
                }
                // An address that is neither a bin file nor an exported note's page, or whose file
                // could not be read, keeps its value.
                if (!replaced.empty())
                    xmlSetProp(node, attribute->name, reinterpret_cast<const xmlChar*>(replaced.c_str()));
            }
        }
        // A folder or copy error stops the export without writing this page.
        if (!error.empty()) {
            m_report.failure = error;
            return false;
        }
        // A heading with what the program shows around the note.
        xmlNode* head = const_cast<xmlNode*>(FindElement(xmlDocGetRootElement(doc.get()), "head"));
        xmlNode* body = const_cast<xmlNode*>(FindElement(xmlDocGetRootElement(doc.get()), "body"));
        // Pages without a head get no title, and pages without a body get no header; the header
        // becomes the body's first child.
        if (head)
            xmlNewTextChild(head, nullptr, BAD_CAST "title", BAD_CAST note.title.c_str());
        if (body) {
            xmlNode* header = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "div", nullptr);
            xmlNewProp(header, BAD_CAST "class", BAD_CAST "quillnote-note");
            xmlNewProp(header, BAD_CAST "style", BAD_CAST "border-bottom: 1px solid #999; margin-bottom: 6px");
            xmlNewTextChild(header, nullptr, BAD_CAST "h1", BAD_CAST note.title.c_str());
            std::string line;
            for (size_t t = 0; t < note.tags.size(); ++t)
                line += (t ? ", " : "Tags: ") + note.tags[t];
            // Puts tags, priority and both times on one line, leaving out the tags part for a note
            // without tags.
            line += (line.empty() ? "" : " \xC2\xB7 ") + ("Priority: " + Priority(note.priority)) +
                    " \xC2\xB7 Created: " + ShownTime(note.noteId) + " \xC2\xB7 Modified: " + ShownTime(note.modified);
            xmlNewTextChild(header, nullptr, BAD_CAST "p", BAD_CAST line.c_str());
            if (body->children)
                xmlAddPrevSibling(body->children, header);
            else
                xmlAddChild(body, header);
        }
        // The meta charset is set to UTF-8, the encoding of the dumped bytes.
        htmlSetMetaEncoding(doc.get(), BAD_CAST "UTF-8");
        xmlChar* out = nullptr;
        int size = 0;
        htmlDocDumpMemoryFormat(doc.get(), &out, &size, 0);
        const std::string html = out ? std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(size)) : "";
        xmlFree(out);
        const std::string file = note.stem + ".html";
        if (!folder.Write(file, html, m_report.failure))
            return false;
        m_report.exported.push_back({note.noteId, note.title, file, {}});
    }
    // The index name is reserved after every note's, so notes take their names first.
    return folder.Write(folder.Reserve("", "index", ".html"), IndexPage(m_notes, m_tabs), m_report.failure);
}

// Like RunHtml, it reserves names first, then reads each note's page and converts it, here by
// HtmlToMarkdown with CMarkdownLinks rewriting addresses. Files go to a shared "attachments"
// folder made on first need, with one subfolder per note named by its stem. Each file opens with
// front matter in the keys SplitFrontMatter reads: title, tags, priority, created and modified. No
// index is written.
bool CNoteExport::RunMarkdown(CExportFolder& folder, IExchangeProgress& progress)
{
    std::unordered_map<NoteId, const CExportNote*> byId;
    for (CExportNote& note : m_notes) {
        std::string file = folder.Reserve("", SafeFileStem(note.title), ".md");
        note.stem = file.substr(0, file.size() - 3);
        byId.emplace(note.noteId, &note);
    }
    std::string attachments; // made when the first note needs it
    const CLinkTargets targets(m_htmlFolder, m_binFolder);
    for (size_t i = 0; i < m_notes.size(); ++i) {
        const CExportNote& note = m_notes[i];
        progress.OnNote(note.title, static_cast<int64_t>(i), static_cast<int64_t>(m_notes.size()));
        if (progress.Cancelled()) {
            m_report.cancelled = true;
            return false;
        }
        const std::optional<std::string> page = ReadPage(note);
        if (!page)
            continue;
        CNoteFileCopies copies(folder, m_fs, m_binFolder, m_report, note);
        std::string error;
        // attachments is captured by reference, so the shared folder is made once for the whole
        // export and kept across notes.
        copies.makeFolder = [&folder, &note, &attachments, &error]() -> std::string {
            if (attachments.empty()) {
                const std::string name = folder.Reserve("", "attachments", "");
                if (!folder.MakeFolder(name, error))
                    return {};
                attachments = name;
            }
            const std::string mine = folder.Reserve(attachments, note.stem, "");
            return folder.MakeFolder(mine, error) ? mine : std::string();
        };
        CMarkdownLinks links(targets, copies, byId);
        const std::string body = HtmlToMarkdown(*page, links);
        // An error left by a copy stops the export before this note is written.
        if (!links.Error().empty()) {
            m_report.failure = links.Error();
            return false;
        }
        std::string text = "---\ntitle: " + YamlQuoted(note.title) + "\n";
        if (!note.tags.empty()) {
            text += "tags: [";
            for (size_t t = 0; t < note.tags.size(); ++t)
                text += (t ? ", " : "") + YamlQuoted(note.tags[t]);
            text += "]\n";
        }
        // Created is written from the NoteId, as on the HTML index.
        text += "priority: " + Priority(note.priority) + "\ncreated: " + FormatIsoUtc(note.noteId) +
                "\nmodified: " + FormatIsoUtc(note.modified) + "\n---\n\n" + body + "\n";
        const std::string file = note.stem + ".md";
        if (!folder.Write(file, text, m_report.failure))
            return false;
        m_report.exported.push_back({note.noteId, note.title, file, {}});
    }
    return true;
}
