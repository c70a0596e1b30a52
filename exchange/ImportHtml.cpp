/*
 * Parses imported HTML with libxml2's lenient HTML parser and walks the tree once, building two
 * outputs side by side: a sifted HTML body and a plain text with one line per block. CConverter
 * holds both; text nodes go to each, while an element is either dropped with its subtree, replaced
 * through the import's hooks (Evernote media, to-do boxes, encrypted text, local pictures and
 * links), unwrapped to its children, or rewritten with only the attributes that pass its filter.
 * CTextBuilder collapses blanks and turns block edges into single line breaks. ConvertImportedHtml
 * and PlainTextOfHtml share this walk; PlainTextOfHtml passes no hooks and keeps only the text.
 */
#include "exchange/ImportHtml.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "notes/InsertHtml.h"
#include "platform/TextCodec.h"

namespace {

using namespace std::string_view_literals;

// Elements kept as they are (with their attributes sifted).
constexpr std::array kKept = {
    "a"sv,      "abbr"sv,   "address"sv, "article"sv, "aside"sv,   "b"sv,      "bdi"sv,        "bdo"sv,   "big"sv,
    "blockquote"sv, "br"sv, "caption"sv, "center"sv,  "cite"sv,    "code"sv,   "col"sv,        "colgroup"sv,
    "dd"sv,     "del"sv,    "details"sv, "dfn"sv,     "div"sv,     "dl"sv,     "dt"sv,         "em"sv,    "figcaption"sv,
    "figure"sv, "font"sv,   "footer"sv,  "h1"sv,      "h2"sv,      "h3"sv,     "h4"sv,         "h5"sv,    "h6"sv,
    "header"sv, "hr"sv,     "i"sv,       "img"sv,     "ins"sv,     "kbd"sv,    "li"sv,         "main"sv,  "mark"sv,
    "nav"sv,    "ol"sv,     "p"sv,       "pre"sv,     "q"sv,       "s"sv,      "samp"sv,       "section"sv,
    "small"sv,  "span"sv,   "strike"sv,  "strong"sv,  "sub"sv,     "summary"sv, "sup"sv,       "table"sv,
    "tbody"sv,  "td"sv,     "tfoot"sv,   "th"sv,      "thead"sv,   "time"sv,   "tr"sv,         "tt"sv,    "u"sv,
    "ul"sv,     "var"sv,    "wbr"sv};
// Elements left out with everything inside them: what runs or belongs to
// the head. (An object's or embed's element goes, but what is inside it
// stays: its fallback, or text the parser put there after an embed.)
constexpr std::array kDropped = {"script"sv, "style"sv,  "noscript"sv, "template"sv, "iframe"sv, "frame"sv,
                                 "frameset"sv, "param"sv, "title"sv,   "meta"sv,     "link"sv,   "base"sv,
                                 "svg"sv,    "math"sv,   "select"sv,   "textarea"sv, "button"sv};
// Elements written as an opening tag only: Element returns before walking their children and
// writes no closing tag.
constexpr std::array kVoid = {"area"sv, "br"sv, "col"sv, "hr"sv, "img"sv, "wbr"sv};
// Elements that start a line of the text.
constexpr std::array kBlocks = {"address"sv, "article"sv, "aside"sv,  "blockquote"sv, "caption"sv, "center"sv,
                                "dd"sv,      "details"sv, "div"sv,    "dl"sv,         "dt"sv,      "figcaption"sv,
                                "figure"sv,  "footer"sv,  "h1"sv,     "h2"sv,         "h3"sv,      "h4"sv,
                                "h5"sv,      "h6"sv,      "header"sv, "hr"sv,         "li"sv,      "main"sv,
                                "nav"sv,     "ol"sv,      "p"sv,      "pre"sv,        "section"sv, "summary"sv,
                                "table"sv,   "tr"sv,      "ul"sv};
// Attributes whose value is a URL.
constexpr std::array kUrlAttributes = {"href"sv, "src"sv, "action"sv, "formaction"sv, "background"sv, "poster"sv,
                                       "cite"sv, "longdesc"sv, "usemap"sv, "xlink:href"sv};

// A linear search over a short constant list; the name must already be lower case, as Element
// passes it.
template <size_t N>
bool In(const std::array<std::string_view, N>& list, std::string_view name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A node without a name gives an empty view, so callers can compare names without a null check.
std::string_view Name(const xmlNode* node)
{
    return node->name ? std::string_view(reinterpret_cast<const char*>(node->name)) : std::string_view();
}

// xmlNodeGetContent returns a newly allocated copy, or null, that has to be released with xmlFree.
// For an element it is the text of all its descendants joined together, which Crypt relies on; for
// an attribute it is the value.
std::string Content(const xmlNode* node)
{
    xmlChar* value = xmlNodeGetContent(node);
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

// Names are lowered and prefixed with their namespace prefix, so "xlink:href" can match
// kUrlAttributes. The value comes from passing the xmlAttr as a node to Content. Order and
// duplicates stay as the parser gives them, and AttributeOf later returns the first match.
CHtmlAttributes AttributesOf(const xmlNode* node)
{
    CHtmlAttributes out;
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        std::string name = ToLowerAscii(reinterpret_cast<const char*>(a->name));
        if (a->ns && a->ns->prefix)
            name = ToLowerAscii(reinterpret_cast<const char*>(a->ns->prefix)) + ":" + name;
        out.emplace_back(std::move(name), Content(reinterpret_cast<const xmlNode*>(a)));
    }
    return out;
}

// The scheme of a URL ("http"), lower case; empty when it has none.
std::string SchemeOf(std::string_view url)
{
    // Surrounding blanks are trimmed first, so " http:x" still has the scheme "http".
    url = TrimWhite(url);
    const size_t colon = url.find(':');
    // With no colon, or a colon in first place (":x"), there is no scheme.
    if (colon == std::string_view::npos || colon == 0)
        return {};
    // A scheme is a letter followed by letters, digits, '+', '-' or '.'. Any other character
    // before the colon means the colon belongs to a path or query: "a/b:c" and "1http:x" have no
    // scheme.
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return {};
    }
    // "C:" is a Windows drive, not a scheme.
    if (colon == 1)
        return {};
    return ToLowerAscii(url.substr(0, colon));
}

// A URL that runs script or carries its own content where a page would go.
bool IsScriptUrl(std::string_view url, bool picture)
{
    // Browsers drop control characters and blanks inside a scheme.
    std::string squeezed;
    // Every byte at or below 0x20 is removed, not only those in the scheme, so " java\tscript:x"
    // is read as "javascript:x". Bytes of 0x80 and above are kept because the comparison is
    // unsigned.
    for (char c : url)
        if (static_cast<unsigned char>(c) > 0x20)
            squeezed += c;
    const std::string scheme = SchemeOf(squeezed);
    // A data: URL passes only when picture is true, which Element sets only for an img's src.
    return scheme == "javascript" || scheme == "vbscript" || (scheme == "data" && !picture);
}

// The note's text, a line per block, blanks inside a line made one.
class CTextBuilder {
public:
    // Outside pre (keepBlanks false), a run of blanks becomes at most one space; the space is
    // written only when a non-blank follows and never at a line start. Inside pre, blanks are kept
    // and each '\n' ends the line through Break, which never leaves an empty line. So "a\n\nb"
    // gives "a\nb", and a '\r' is kept as text.
    void Inline(std::string_view text, bool keepBlanks)
    {
        for (char c : text) {
            const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
            if (keepBlanks && c == '\n') {
                Break();
                continue;
            }
            if (blank && !keepBlanks) {
                m_pendingSpace = !m_text.empty() && m_text.back() != '\n';
                continue;
            }
            if (m_pendingSpace)
                m_text += ' ';
            m_pendingSpace = false;
            m_text += c;
        }
    }
    // Asks for one space before the next text, so the text of neighbouring table cells does not
    // run together; at a line start nothing is asked.
    void Separate() { m_pendingSpace = !m_text.empty() && m_text.back() != '\n'; }
    // Ends the current line only when it holds text, so nested blocks give one line break rather
    // than blank lines; any pending space is dropped.
    void Break()
    {
        m_pendingSpace = false;
        if (!m_text.empty() && m_text.back() != '\n')
            m_text += '\n';
    }
    // Trailing line breaks are removed. The string is moved out, so call Take once, after the
    // walk.
    std::string Take()
    {
        while (!m_text.empty() && m_text.back() == '\n')
            m_text.pop_back();
        return std::move(m_text);
    }

private:
    std::string m_text;
    // A blank seen since the last character, still waiting for a character to follow it.
    bool m_pendingSpace = false;
};

// One walk of the tree. m_html and m_text are public so the two entry points can read them once
// Children returns.
class CConverter {
public:
    // hooks may be null (PlainTextOfHtml), and each use of m_hooks checks for that.
    explicit CConverter(IImportHtmlHooks* hooks) : m_hooks(hooks) {}

    void Children(const xmlNode* node, int depth)
    {
        for (const xmlNode* child = node->children; child; child = child->next)
            Node(child, depth + 1);
    }

    // depth guards against runaway recursion: nodes deeper than 512 are skipped together with
    // their subtrees.
    void Node(const xmlNode* node, int depth)
    {
        // The parser nests at most 256 deep; this keeps any other input in bounds too.
        if (depth > 512)
            return;
        switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE: {
            // The same text goes HTML-escaped into m_html and raw into m_text; CDATA is treated
            // like any other text.
            const std::string text = Content(node);
            m_html += HtmlText(text);
            m_text.Inline(text, m_preDepth > 0);
            return;
        }
        case XML_ELEMENT_NODE: Element(node, depth); return;
        default: return; // comments, processing instructions, the doctype
        }
    }

    // The order of the tests matters. Dropped elements are tested first, so a script vanishes
    // wherever it sits. Evernote's elements and check-box inputs are handled before the kept-list
    // test because they are not on that list. Anything else that is not kept is unwrapped.
    void Element(const xmlNode* node, int depth)
    {
        const std::string name = ToLowerAscii(Name(node));
        if (In(kDropped, name))
            return;
        const CHtmlAttributes attributes = AttributesOf(node);
        // The hook's HTML goes into m_html as it is. Its text, found by parsing that HTML again
        // through PlainTextOfHtml, goes into m_text. The element's own children are not walked.
        if (name == "en-media") {
            const std::string html = m_hooks ? m_hooks->Media(attributes) : std::string();
            m_html += html;
            m_text.Inline(PlainTextOfHtml(html), false);
            return;
        }
        if (name == "en-todo" || (name == "input" && EqualsNoCase(AttributeOf(attributes, "type").value_or(""), "checkbox"))) {
            const std::optional<std::string> checked = AttributeOf(attributes, "checked");
            const bool on = name == "input" ? checked.has_value() : EqualsNoCase(TrimWhite(checked.value_or("")), "true");
            const std::string_view box = on ? kBallotBoxChecked : kBallotBox;
            m_html += box;
            m_text.Inline(box, false);
            Children(node, depth);
            return;
        }
        if (name == "en-crypt") {
            Crypt(node, attributes);
            return;
        }
        // When the hook returns HTML for a local picture, that HTML replaces the img and nothing
        // goes into the text. Otherwise the img continues below as a kept element.
        if (name == "img" && m_hooks) {
            const std::string src = AttributeOf(attributes, "src").value_or("");
            if (IsLocalUrl(src)) {
                if (std::optional<std::string> html = m_hooks->LocalPicture(src, attributes)) {
                    m_html += *html;
                    return;
                }
            }
        }
        if (!In(kKept, name)) {
            // The element itself is left out but its content stays, so an unknown wrapper costs
            // nothing of its text.
            Children(node, depth); // en-note, html, body, forms, and what no browser knows: their content
            return;
        }
        // A block breaks the line before and after itself, so its text stands on lines of its own.
        const bool block = In(kBlocks, name);
        if (block)
            m_text.Break();
        // tr is a block, so each table row becomes one line and its cells are set apart by single
        // spaces, as in "a b".
        if (name == "td" || name == "th")
            m_text.Separate();
        m_html += '<';
        m_html += name;
        for (const auto& [key, rawValue] : attributes) {
            // Drops event-handler names starting with "on", and any name with a character other
            // than lower-case letters, digits or "-_:.".
            if (key.starts_with("on") || key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_:.") != std::string::npos)
                continue;
            std::string value = rawValue;
            // A URL attribute with a javascript: or vbscript: scheme, or a data: scheme anywhere
            // except an img's src, is left out entirely. A link's local href may be swapped for
            // the one the hook returns.
            if (In(kUrlAttributes, key)) {
                if (IsScriptUrl(value, name == "img" && key == "src"))
                    continue;
                if (name == "a" && key == "href" && m_hooks && IsLocalUrl(value))
                    if (std::optional<std::string> replaced = m_hooks->LocalLink(value))
                        value = *replaced;
            }
            m_html += ' ';
            m_html += key;
            m_html += "=\"";
            // The value is escaped to sit inside the double quotes written around it.
            m_html += HtmlAttribute(value);
            m_html += '"';
        }
        m_html += '>';
        // Void elements end here, with no children walked and no closing tag; br and hr also end
        // the text's line.
        if (In(kVoid, name)) {
            if (name == "br")
                m_text.Break();
            if (name == "hr")
                m_text.Break();
            return;
        }
        // A counter rather than a flag, so blanks stay kept until the outermost of nested pre
        // elements closes.
        if (name == "pre")
            ++m_preDepth;
        Children(node, depth);
        if (name == "pre")
            --m_preDepth;
        m_html += "</";
        m_html += name;
        m_html += '>';
        if (block)
            m_text.Break();
    }

    // Evernote's encrypted text stays, with what is needed to read it
    // there, in a box that says what it is.
    void Crypt(const xmlNode* node, const CHtmlAttributes& attributes)
    {
        const std::string hint = AttributeOf(attributes, "hint").value_or("");
        const std::string cipher = AttributeOf(attributes, "cipher").value_or("AES");
        const std::string length = AttributeOf(attributes, "length").value_or("");
        // Content gives all the text under en-crypt, which is the cipher text; it is trimmed
        // before it is shown.
        std::string secret = Content(node);
        std::string label = "\xF0\x9F\x94\x92 Encrypted text"; // U+1F512 LOCK
        if (!hint.empty())
            label += " (hint: " + hint + ")";
        const std::string note = "Encrypted in Evernote (" + cipher + (length.empty() ? "" : " " + length) +
                                 "); kept as it was: it can be read again there.";
        // In the text, the label, the explanation and the cipher text each take a line of their
        // own. In the HTML, the cipher, length and hint are kept as data- attributes, and every
        // visible part is escaped. The cipher defaults to "AES" when the attribute is absent.
        m_text.Break();
        m_text.Inline(label, false);
        m_text.Break();
        m_text.Inline(note, false);
        m_text.Break();
        m_text.Inline(TrimWhite(secret), false);
        m_text.Break();
        m_html += "<div class=\"en-crypt\" data-cipher=\"" + HtmlAttribute(cipher) + "\" data-length=\"" +
                  HtmlAttribute(length) + "\" data-hint=\"" + HtmlAttribute(hint) +
                  "\" style=\"border: 1px dashed #808080; padding: 4px; margin: 2px 0\"><b>" + HtmlText(label) +
                  "</b><br><small>" + HtmlText(note) + "</small><br><code style=\"word-break: break-all\">" +
                  HtmlText(TrimWhite(secret)) + "</code></div>";
    }

    std::string m_html;
    CTextBuilder m_text;

private:
    IImportHtmlHooks* m_hooks;
    // The number of pre elements currently open around the walk.
    int m_preDepth = 0;
};

using DocPtr = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// htmlReadMemory takes an int length, so input that is empty or longer than INT_MAX gives a null
// document. NONET stops network fetches. IGNORE_ENC together with the "UTF-8" argument makes the
// parser read the text as UTF-8. The document is released by xmlFreeDoc through DocPtr.
DocPtr ParseHtml(std::string_view html)
{
    if (html.empty() || html.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return DocPtr(nullptr, xmlFreeDoc);
    // The text is UTF-8 whatever a meta element in it says.
    constexpr int kOptions = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC;
    return DocPtr(htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", kOptions), xmlFreeDoc);
}

// The document's root element: everything under it is walked, head and
// body alike, since the parser puts what it does not place (an unknown
// element, text after a style element at the start) in the head.
const xmlNode* BodyOf(const xmlDoc* doc)
{
    return xmlDocGetRootElement(doc);
}

} // namespace

// Exact, case-sensitive comparison that returns the first match; AttributesOf has already lowered
// the names, so callers pass lower-case names.
std::optional<std::string> AttributeOf(const CHtmlAttributes& attributes, std::string_view name)
{
    for (const auto& [key, value] : attributes)
        if (key == name)
            return value;
    return std::nullopt;
}

bool IsLocalUrl(std::string_view url)
{
    url = TrimWhite(url);
    if (url.empty() || url.front() == '#' || url.front() == '?')
        return false;
    const std::string scheme = SchemeOf(url);
    return scheme.empty() || scheme == "file";
}

// When the input is empty or fails to parse, both html and text come back empty. Only the root's
// children are walked, so the root element itself is never written.
CImportedHtml ConvertImportedHtml(std::string_view html, IImportHtmlHooks& hooks)
{
    CImportedHtml out;
    const DocPtr doc = ParseHtml(html);
    if (!doc)
        return out;
    CConverter converter(&hooks);
    if (const xmlNode* body = BodyOf(doc.get()))
        converter.Children(body, 0);
    out.html = std::move(converter.m_html);
    out.text = converter.m_text.Take();
    return out;
}

// The same walk without hooks: en-media gives no text here, and local pictures are kept as img
// elements.
std::string PlainTextOfHtml(std::string_view html)
{
    const DocPtr doc = ParseHtml(html);
    if (!doc)
        return {};
    CConverter converter(nullptr);
    if (const xmlNode* body = BodyOf(doc.get()))
        converter.Children(body, 0);
    return converter.m_text.Take();
}
