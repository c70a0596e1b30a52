// Evernote export files (.enex), read as a stream by libxml2's SAX2 push
// parser: an attachment's base64 text is decoded into its file piece by
// piece as it arrives, so a file of any size is read in bounded memory.
// (libxml2's xmlTextReader would not do: it hands out a text node only once
// it is whole, and an attachment is one text node.)
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "exchange/CdataMender.h"
#include "exchange/ExchangeTime.h"
#include "exchange/ImportHtml.h"
#include "exchange/ImportReaders.h"
#include "exchange/ImportSession.h"
#include "exchange/Md5.h"
#include "notes/InsertHtml.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace {

// The file is read in 256 KiB pieces, and decoded attachment bytes are written once at least 256
// KiB of them have gathered.
constexpr size_t kReadPiece = 256 * 1024;
constexpr size_t kWritePiece = 256 * 1024;
// Text past a limit is cut. When the body passes its limit, the whole note is skipped.
constexpr size_t kMaxContent = 64 * 1024 * 1024; // a note's body beyond this is not a note
constexpr size_t kMaxField = 1024 * 1024;        // a title, a date, a tag, a file name

struct CMimeKind {
    std::string_view mime;
    std::string_view extension;
};
constexpr CMimeKind kMimeKinds[] = {
    {"image/jpeg", ".jpg"},      {"image/jpg", ".jpg"},       {"image/pjpeg", ".jpg"},    {"image/png", ".png"},
    {"image/gif", ".gif"},       {"image/bmp", ".bmp"},       {"image/webp", ".webp"},    {"image/svg+xml", ".svg"},
    {"image/tiff", ".tif"},      {"image/heic", ".heic"},     {"application/pdf", ".pdf"}, {"audio/mpeg", ".mp3"},
    {"audio/wav", ".wav"},       {"audio/x-wav", ".wav"},     {"audio/amr", ".amr"},      {"audio/mp4", ".m4a"},
    {"video/mp4", ".mp4"},       {"text/plain", ".txt"},      {"text/html", ".html"},     {"application/zip", ".zip"},
    {"application/msword", ".doc"}, {"application/vnd.ms-excel", ".xls"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", ".docx"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx"},
};

// The lookup ignores case. An unknown type gives an empty extension, so no extension is added.
std::string_view ExtensionForMime(std::string_view mime)
{
    for (const CMimeKind& kind : kMimeKinds)
        if (EqualsNoCase(kind.mime, mime))
            return kind.extension;
    return {};
}

// What each byte is to a base64 decoder: a digit's value, or one of these.
constexpr uint8_t kPad = 64, kBlank = 65, kOther = 66;
// Every value of 64 or more means "not a digit", which lets the fast path test four bytes with a
// single OR.
constexpr std::array<uint8_t, 256> MakeBase64Table()
{
    std::array<uint8_t, 256> table{};
    for (auto& v : table)
        v = kOther;
    for (int i = 0; i < 26; ++i) {
        table[static_cast<size_t>('A' + i)] = static_cast<uint8_t>(i);
        table[static_cast<size_t>('a' + i)] = static_cast<uint8_t>(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        table[static_cast<size_t>('0' + i)] = static_cast<uint8_t>(52 + i);
    table['+'] = table['-'] = 62; // the URL-safe alphabet too
    table['/'] = table['_'] = 63;
    table['='] = kPad;
    table[' '] = table['\n'] = table['\r'] = table['\t'] = kBlank;
    return table;
}
constexpr std::array<uint8_t, 256> kTable = MakeBase64Table();

// A base64 decoder fed in pieces of any size: blanks between the digits are
// skipped, anything else that is no digit is counted as damage; digits after
// padding start again (pieces of base64 written one after another).
class CBase64Decoder {
public:
    // Appends the bytes `text` completes to `out`.
    void Feed(std::string_view text, std::string& out)
    {
        const size_t start = out.size();
        // This is room for the worst case: 3 bytes per 4 characters, plus 3 for a quad finished
        // from digits held over from the last call. With 3 held and 10 new, 13 digits make 3
        // quads, or 9 bytes, which is 6 + 3. The string is cut to size at the end.
        out.resize(start + text.size() / 4 * 3 + 3);
        char* o = out.data() + start;
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const auto* end = p + text.size();
        while (p < end) {
            // Whole quads of digits, the common case, four at a time.
            if (m_count == 0) {
                // The fast path runs only with no partial quad pending. It stops at the first
                // blank or '=' and leaves that byte to the slow path.
                while (end - p >= 4) {
                    const uint32_t a = kTable[p[0]], b = kTable[p[1]], c = kTable[p[2]], d = kTable[p[3]];
                    if ((a | b | c | d) >= 64)
                        break;
                    // With digits 1, 2, 3 and 4, n is 0x0420C4, giving the bytes 0x04, 0x20 and
                    // 0xC4.
                    const uint32_t n = a << 18 | b << 12 | c << 6 | d;
                    o[0] = static_cast<char>(n >> 16);
                    o[1] = static_cast<char>(n >> 8);
                    o[2] = static_cast<char>(n);
                    o += 3;
                    p += 4;
                }
                if (p == end)
                    break;
            }
            const uint8_t value = kTable[*p++];
            if (value < 64) {
                // The slow path gathers 6 bits per digit, across calls if needed.
                m_quad = m_quad << 6 | value;
                if (++m_count == 4) {
                    o[0] = static_cast<char>(m_quad >> 16);
                    o[1] = static_cast<char>(m_quad >> 8);
                    o[2] = static_cast<char>(m_quad);
                    o += 3;
                    m_quad = 0;
                    m_count = 0;
                }
            } else if (value == kPad) {
                // Padding writes out the cut-short quad and resets the count, so digits that
                // follow begin a new quad.
                o = End(o);
            } else if (value != kBlank) {
                m_damaged = true;
            }
        }
        out.resize(static_cast<size_t>(o - out.data()));
    }
    void Finish(std::string& out)
    {
        // Finish handles input that ends without padding.
        char tail[3];
        const char* end = End(tail);
        out.append(tail, static_cast<size_t>(end - tail));
    }
    bool Damaged() const { return m_damaged; }

private:
    // Writes what a quad cut short by padding holds.
    char* End(char* o)
    {
        // Two digits are 12 bits and hold one byte; three digits are 18 bits and hold two. A lone
        // digit's 6 bits make no byte.
        if (m_count == 2) {
            *o++ = static_cast<char>(m_quad >> 4);
        } else if (m_count == 3) {
            *o++ = static_cast<char>(m_quad >> 10);
            *o++ = static_cast<char>(m_quad >> 2);
        } else if (m_count == 1) {
            m_damaged = true;
        }
        m_quad = 0;
        m_count = 0;
        return o;
    }
    uint32_t m_quad = 0;
    int m_count = 0;
    bool m_damaged = false;
};

// md5 is the hex digest of the decoded bytes, compared against the hash in the body's media
// elements. staged is cleared once the file is adopted, so DropResources leaves it alone.
struct CResource {
    std::string staged; // path in the staging bin folder while the note is read
    std::string md5;
    std::string mime;
    std::string fileName;
    int64_t size = 0;
    bool hasData = false;
    bool damaged = false;
    // Once the note is written:
    std::string name;
    std::string html;
    bool used = false;
};

class CEnexReader : public IImportHtmlHooks {
public:
    CEnexReader(CImportSession& session, std::string path) : m_session(session), m_path(std::move(path))
    {
        // The label is the file's last path component, which Source uses in messages.
        m_label = std::string(LastPathComponent(m_path));
    }

    void Run();

    // IImportHtmlHooks
    std::string Media(const CHtmlAttributes& attributes) override;
    std::optional<std::string> LocalPicture(std::string_view, const CHtmlAttributes&) override { return std::nullopt; }
    std::optional<std::string> LocalLink(std::string_view) override { return std::nullopt; }

private:
    // These static functions are libxml2's callbacks; `ctx` is the reader, passed as user data to
    // xmlCreatePushParserCtxt.
    static void OnStart(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
                        int, const xmlChar**);
    static void OnEnd(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*);
    static void OnText(void* ctx, const xmlChar* text, int length);
    static void OnError(void* ctx, xmlErrorPtr error);

    void Start(std::string_view name);
    void End();
    void Text(std::string_view text);
    void StartNote();
    void FinishNote();
    void StartData();
    void FinishData();
    void FlushData();
    void DropResources();
    std::string Source() const
    {
        return m_label + ", note " + std::to_string(m_noteIndex) + " (line " + std::to_string(m_noteLine) + ")";
    }
    std::string Title() const
    {
        std::string title(TrimWhite(m_title));
        return title.empty() ? "Untitled" : title;
    }
    // The parent of the element being read is `name`, `up` levels above it.
    bool Under(std::string_view name, size_t up = 1) const
    {
        // With up 1 this checks the parent; with up 0 it checks the top of the stack. For the
        // stack [root, note, title], Under("note") looks at index 1.
        return m_stack.size() > up && m_stack[m_stack.size() - 1 - up] == name;
    }

    CImportSession& m_session;
    std::string m_path;
    std::string m_label;
    xmlParserCtxtPtr m_ctxt = nullptr;
    std::vector<std::string> m_stack;

    // The note being read.
    bool m_inNote = false;
    int m_noteIndex = 0;
    long m_noteLine = 0;
    std::string m_title, m_content, m_created, m_updated, m_tag;
    std::vector<std::string> m_tags;
    bool m_contentTooLarge = false;
    std::vector<CResource> m_resources;
    CResource m_resource;
    bool m_inResource = false;

    // Reset at every start and end tag, so the text between elements never joins an earlier field.
    std::string* m_target = nullptr; // the field the text goes to
    size_t m_targetLimit = 0;

    // The attachment's data being decoded.
    bool m_inData = false;
    std::unique_ptr<IFileHandle> m_dataFile;
    CBase64Decoder m_decoder;
    CMd5 m_md5;
    std::string m_decoded;

    std::string m_firstError;
    long m_errorLine = 0;
    int64_t m_total = 0; // the file's size
};

void CEnexReader::OnStart(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**,
                          int, int, const xmlChar**)
{
    static_cast<CEnexReader*>(ctx)->Start(reinterpret_cast<const char*>(localName));
}

void CEnexReader::OnEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    static_cast<CEnexReader*>(ctx)->End();
}

void CEnexReader::OnText(void* ctx, const xmlChar* text, int length)
{
    static_cast<CEnexReader*>(ctx)->Text(
        std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
}

void CEnexReader::OnError(void* ctx, xmlErrorPtr error)
{
    auto* reader = static_cast<CEnexReader*>(ctx);
    // Only the first error of level error or worse is kept; warnings are passed over.
    if (!error || error->level < XML_ERR_ERROR || !reader->m_firstError.empty())
        return;
    reader->m_firstError = error->message ? std::string(TrimWhite(error->message)) : "not well-formed";
    reader->m_errorLine = error->line;
}

void CEnexReader::Start(std::string_view name)
{
    m_stack.emplace_back(name);
    const size_t depth = m_stack.size();
    // A note counts only as a child of the root element, whatever the root is called.
    if (name == "note" && depth == 2) {
        StartNote();
        return;
    }
    if (!m_inNote)
        return;
    m_target = nullptr;
    if (depth == 3 && Under("note")) {
        if (name == "title")
            m_target = &m_title, m_targetLimit = kMaxField;
        else if (name == "content")
            m_target = &m_content, m_targetLimit = kMaxContent;
        else if (name == "created")
            m_target = &m_created, m_targetLimit = kMaxField;
        else if (name == "updated")
            m_target = &m_updated, m_targetLimit = kMaxField;
        else if (name == "tag")
            m_tag.clear(), m_target = &m_tag, m_targetLimit = kMaxField;
        else if (name == "resource")
            m_resource = CResource{}, m_inResource = true;
    } else if (m_inResource && depth == 4 && Under("resource")) {
        if (name == "data")
            StartData();
        else if (name == "mime")
            m_target = &m_resource.mime, m_targetLimit = kMaxField;
    } else if (m_inResource && depth == 5 && Under("resource-attributes") && name == "file-name") {
        m_target = &m_resource.fileName, m_targetLimit = kMaxField;
    }
}

void CEnexReader::End()
{
    if (m_stack.empty())
        return;
    // `depth` is the level the closed element had.
    const std::string name = std::move(m_stack.back());
    m_stack.pop_back();
    const size_t depth = m_stack.size() + 1;
    m_target = nullptr;
    if (!m_inNote)
        return;
    if (name == "note" && depth == 2) {
        FinishNote();
    } else if (depth == 3 && name == "tag" && Under("note", 0)) {
        m_tags.push_back(std::string(TrimWhite(m_tag)));
    } else if (depth == 3 && name == "resource" && m_inResource) {
        // A resource closed while its data is still open finishes that data first.
        if (m_inData)
            FinishData();
        m_inResource = false;
        m_resources.push_back(std::move(m_resource));
        m_resource = CResource{};
    } else if (depth == 4 && name == "data" && m_inData) {
        FinishData();
    }
}

void CEnexReader::Text(std::string_view text)
{
    // Attachment text goes past the field limits: it is decoded and flushed in pieces, so memory
    // stays near kWritePiece plus one text callback.
    if (m_inData) {
        m_decoder.Feed(text, m_decoded);
        if (m_decoded.size() >= kWritePiece)
            FlushData();
        return;
    }
    if (!m_target)
        return;
    if (m_target->size() + text.size() > m_targetLimit) {
        if (m_target == &m_content)
            m_contentTooLarge = true;
        // For example, with 10 bytes of room left and 30 arriving, only the first 10 are kept. The
        // min keeps the subtraction from wrapping.
        text = text.substr(0, m_targetLimit - std::min(m_targetLimit, m_target->size()));
    }
    m_target->append(text);
}

void CEnexReader::StartNote()
{
    // This removes staged files left over from a note that was not finished.
    DropResources();
    m_inNote = true;
    ++m_noteIndex;
    m_noteLine = xmlSAX2GetLineNumber(m_ctxt);
    m_title.clear();
    m_content.clear();
    m_created.clear();
    m_updated.clear();
    m_tags.clear();
    m_contentTooLarge = false;
    m_inResource = false;
}

void CEnexReader::StartData()
{
    m_inData = true;
    m_decoder = CBase64Decoder();
    m_md5 = CMd5();
    m_decoded.clear();
    m_resource.hasData = true;
    // NewStagedFile fills in the staged path; when it gives no file, parsing stops.
    m_dataFile = m_session.NewStagedFile(m_resource.staged);
    if (!m_dataFile)
        xmlStopParser(m_ctxt);
}

void CEnexReader::FlushData()
{
    if (m_decoded.empty())
        return;
    // The bytes are hashed and counted even after the file is gone.
    m_md5.Update(m_decoded);
    m_resource.size += static_cast<int64_t>(m_decoded.size());
    if (m_dataFile && !m_dataFile->Write(m_decoded.data(), m_decoded.size())) {
        m_session.Fail(m_resource.staged + ": " + m_session.Fs().LastError());
        // After a failed write, later flushes only hash.
        m_dataFile.reset();
        xmlStopParser(m_ctxt);
    }
    m_decoded.clear();
}

void CEnexReader::FinishData()
{
    m_decoder.Finish(m_decoded);
    FlushData();
    m_inData = false;
    // Damage is read after Finish, since an unfinished quad sets it there.
    m_resource.damaged = m_decoder.Damaged();
    m_resource.md5 = m_md5.FinishHex();
    if (m_dataFile && !m_dataFile->Close()) {
        m_session.Fail(m_resource.staged + ": " + m_session.Fs().LastError());
        xmlStopParser(m_ctxt);
    }
    m_dataFile.reset();
    // The empty staged file is removed later by DropResources.
    if (m_resource.size == 0)
        m_resource.hasData = false; // "<data/>": nothing to keep
}

void CEnexReader::DropResources()
{
    for (const CResource& resource : m_resources)
        if (!resource.staged.empty())
            (void)m_session.Fs().RemoveFile(resource.staged);
    m_resources.clear();
    if (!m_resource.staged.empty())
        (void)m_session.Fs().RemoveFile(m_resource.staged);
    m_resource = CResource{};
}

std::string CEnexReader::Media(const CHtmlAttributes& attributes)
{
    // The hash is trimmed and lowercased before comparing. An empty hash never matches.
    const std::string hash = ToLowerAscii(TrimWhite(AttributeOf(attributes, "hash").value_or("")));
    const std::string type = AttributeOf(attributes, "type").value_or("");
    for (CResource& resource : m_resources) {
        if (resource.md5 != hash || hash.empty())
            continue;
        if (!resource.hasData) {
            const std::string shown = resource.fileName.empty() ? (type.empty() ? "attachment" : type) : resource.fileName;
            m_session.Warn(Source(), Title(), "an attachment without data (" + shown + ") is shown as a placeholder");
            return "<span class=\"en-media-missing\">[" + HtmlText("attachment without data: " + shown) + "]</span>";
        }
        resource.used = true;
        // html was filled in by FinishNote before the body is converted.
        return resource.html;
    }
    m_session.Warn(Source(), Title(),
                   "the text shows an attachment the note does not hold (" + (type.empty() ? hash : type) +
                       "); a placeholder stands in its place");
    return "<span class=\"en-media-missing\">[" +
           HtmlText("missing attachment" + (type.empty() ? std::string() : ": " + type)) + "]</span>";
}

void CEnexReader::FinishNote()
{
    m_inNote = false;
    if (m_session.Failed()) {
        DropResources();
        return;
    }
    const std::string title = Title();
    // Going gets the bytes parsed so far for progress; a false answer drops the note.
    if (!m_session.Going(title, std::max<int64_t>(0, xmlByteConsumed(m_ctxt)), m_total)) {
        DropResources();
        return;
    }
    if (m_contentTooLarge) {
        m_session.Skip(Source(), title, "its text is larger than 64 MB");
        DropResources();
        return;
    }
    // The same data twice in a note is one file.
    for (size_t i = 0; i < m_resources.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (m_resources[i].hasData && m_resources[j].hasData && m_resources[i].md5 == m_resources[j].md5) {
                (void)m_session.Fs().RemoveFile(m_resources[i].staged);
                m_resources[i].staged.clear();
                m_resources[i].hasData = false;
                m_resources[i].md5 = "duplicate";
                break;
            }
        }
    }
    // Recognised at a second import by what it was made from.
    CMd5 print;
    for (const std::string* part : {&m_title, &m_created, &m_updated, &m_content}) {
        print.Update(*part);
        print.Update(std::string_view("\0", 1));
    }
    for (const CResource& resource : m_resources)
        if (resource.hasData)
            print.Update(resource.md5 + "\n");
    CNoteDraft draft;
    draft.source = Source();
    draft.title = title;
    draft.fingerprint = "enex:" + print.FinishHex();
    if (std::optional<NoteId> have = m_session.Duplicate(draft.fingerprint)) {
        m_session.Skip(draft.source, title, "already imported (note " + std::to_string(*have) + ")", *have);
        DropResources();
        return;
    }

    const std::optional<int64_t> created = ParseExchangeTime(m_created);
    const std::optional<int64_t> updated = ParseExchangeTime(m_updated);
    if (!TrimWhite(m_created).empty() && !created)
        m_session.Warn(draft.source, title, "its creation time \"" + std::string(TrimWhite(m_created)) +
                                                "\" could not be read");
    if (!TrimWhite(m_updated).empty() && !updated)
        m_session.Warn(draft.source, title, "its update time \"" + std::string(TrimWhite(m_updated)) +
                                                "\" could not be read");
    if (!created && !updated)
        m_session.Warn(draft.source, title, "it has no time: it takes the time of the import");
    // With only an update time, both times take it; with neither, both take the session's current
    // time.
    draft.created = created.value_or(updated.value_or(m_session.Now()));
    draft.modified = updated.value_or(draft.created);
    draft.tags = m_tags;

    // The id is reserved before any file is adopted, since the files belong to that note.
    const NoteId id = m_session.ReserveId(draft.created);
    CNoteFiles files(m_session, id);
    for (CResource& resource : m_resources) {
        if (!resource.hasData)
            continue;
        // With mime image/png and no name, the file is "image.png"; a name "scan" with
        // application/pdf becomes "scan.pdf". A name that already has a dot keeps it as it is.
        std::string wanted(TrimWhite(resource.fileName));
        const std::string_view extension = ExtensionForMime(TrimWhite(resource.mime));
        if (wanted.empty())
            wanted = std::string(ToLowerAscii(resource.mime).starts_with("image/") ? "image" : "attachment");
        if (wanted.find('.') == std::string::npos)
            wanted += extension;
        resource.name = files.UniqueName(wanted);
        if (!files.Adopt(resource.staged, resource.name)) {
            m_session.Fail(resource.staged + ": " + m_session.Fs().LastError());
            break;
        }
        // Cleared so that DropResources does not delete the adopted file.
        resource.staged.clear();
        resource.html = files.Html(resource.name);
        if (resource.damaged)
            m_session.Warn(draft.source, title,
                           "the data of " + resource.name + " held characters that are not base64; they were passed over");
        if (m_session.Failed())
            break;
    }
    if (m_session.Failed()) {
        m_session.DropFiles(files);
        DropResources();
        return;
    }
    // The conversion calls Media for each media element, which marks the matching resources as
    // used.
    CImportedHtml body = ConvertImportedHtml(m_content, *this);
    // What the text does not show is not lost: it follows the text.
    int appended = 0;
    for (const CResource& resource : m_resources) {
        if (!resource.hasData || resource.used)
            continue;
        body.html += "<div>" + resource.html + "</div>";
        body.text += "\n" + resource.name;
        ++appended;
    }
    if (appended > 0)
        m_session.Warn(draft.source, title,
                       std::to_string(appended) + " attachment(s) the text does not show were put at its end");
    // Duplicates are left out of this warning, since their data lives on in the first copy.
    for (const CResource& resource : m_resources)
        if (!resource.hasData && resource.md5 != "duplicate" && !resource.used)
            m_session.Warn(draft.source, title,
                           "an attachment without data (" + (resource.fileName.empty() ? resource.mime : resource.fileName) +
                               ") was left out");
    if (!m_session.AddNote(draft, id, body.html, body.text, &files))
        m_session.DropFiles(files);
    DropResources();
}

void CEnexReader::Run()
{
    IFileSystem& fs = m_session.Fs();
    FileInfo info;
    // The path is inspected before it is opened, so a missing file, a folder or a special file is
    // never opened.
    if (!fs.Inspect(m_path, info) || info.kind == FileKind::Missing) {
        m_session.Skip(m_path, "", "no such file");
        return;
    }
    if (info.kind == FileKind::Folder || info.kind == FileKind::Other) {
        m_session.Skip(m_path, "", "not a file"); // a pipe is never opened: it could wait for ever
        return;
    }
    std::unique_ptr<IFileHandle> file = fs.OpenFile(m_path, FileOpen::Read);
    // The open handle is inspected again, so a path that changed between the two checks is still
    // caught.
    if (!file || !file->Inspect(info) || info.kind != FileKind::File) {
        m_session.Skip(m_path, "", file ? "not a file" : fs.LastError());
        return;
    }
    xmlSAXHandler sax;
    // Zeroing leaves every unset callback null. XML_SAX2_MAGIC makes libxml2 call the
    // namespace-aware element callbacks.
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &CEnexReader::OnStart;
    sax.endElementNs = &CEnexReader::OnEnd;
    sax.characters = &CEnexReader::OnText;
    // CDATA goes to the same handler as plain text.
    sax.cdataBlock = &CEnexReader::OnText;
    sax.serror = &CEnexReader::OnError;
    // No handler for entity declarations or the external subset: nothing
    // is fetched, and no entity is declared, so none can grow.
    m_ctxt = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, m_path.c_str());
    if (!m_ctxt) {
        m_session.Fail("the XML parser could not be started");
        return;
    }
    // NONET forbids network access, RECOVER goes on after errors, HUGE lifts libxml2's size
    // limits, and NOCDATA reports CDATA as plain text.
    xmlCtxtUseOptions(m_ctxt, XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_HUGE | XML_PARSE_NOCDATA);
    std::string buffer(kReadPiece, '\0');
    int64_t done = 0;
    m_total = info.size;
    // The mender sits in front of the parser, so libxml2 only ever sees mended bytes.
    CCdataMender mender;
    std::string mended;
    bool readFailed = false;
    for (;;) {
        if (!m_session.Going(Title(), done, info.size))
            break;
        size_t got = 0;
        if (!file->Read(buffer.data(), buffer.size(), got)) {
            readFailed = true;
            break;
        }
        done += static_cast<int64_t>(got);
        mended.clear();
        if (got == 0) {
            mender.Finish(mended);
            // The held bytes go out, and a terminate flag of 1 ends the parse.
            xmlParseChunk(m_ctxt, mended.data(), static_cast<int>(mended.size()), 1);
            break;
        }
        mender.Feed(std::string_view(buffer.data(), got), mended);
        xmlParseChunk(m_ctxt, mended.data(), static_cast<int>(mended.size()), 0);
        // disableSAX is set once the parser has stopped, whether on a fatal error or through
        // xmlStopParser.
        if (m_ctxt->disableSAX && !m_session.Failed())
            break; // the parser gave up
    }
    const bool stopped = m_session.Failed();
    if (m_inData) {
        // A partly written attachment is dropped without Close. Its staged file is removed by
        // DropResources.
        m_dataFile.reset();
        m_inData = false;
    }
    // These reports are made only when the session has not failed.
    if (!stopped) {
        if (readFailed)
            m_session.Skip(m_path, m_inNote ? Title() : "",
                           "the file could not be read to its end (" + fs.LastError() + "); the notes after " +
                               std::to_string(m_session.Report().imported.size()) + " imported were not read");
        if (!m_firstError.empty())
            m_session.Warn(m_label, "",
                           "the file is not well-formed XML at line " + std::to_string(m_errorLine) + " (" +
                               m_firstError + "); what could be read around it was imported");
        if (m_inNote)
            m_session.Skip(Source(), Title(), "the file ends inside this note");
        if (m_noteIndex == 0 && !readFailed)
            m_session.Skip(m_path, "", "no Evernote notes in it");
    }
    DropResources();
    // The context is freed last, after every callback has run.
    xmlFreeParserCtxt(m_ctxt);
    m_ctxt = nullptr;
}

} // namespace

void ReadEnexFile(CImportSession& session, const std::string& path)
{
    CEnexReader reader(session, path);
    reader.Run();
}
