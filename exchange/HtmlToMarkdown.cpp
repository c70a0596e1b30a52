/*
 * Converts an HTML fragment or page into CommonMark-style Markdown. HtmlToMarkdown parses the text
 * with libxml2's HTML parser, picks the body and hands it to CMarkdownWriter. CMarkdownWriter
 * walks the tree recursively: Blocks splits a node's children into block elements, rendered by
 * Block, and runs of inline content, rendered by Inline and gathered into paragraphs. The results
 * are joined with blank lines. Link and image addresses pass through the caller's IMarkdownLinks,
 * text passes through MarkdownEscape, and m_inTable changes how line breaks are written inside
 * table cells. Recursion stops at depth 400.
 */
#include "exchange/HtmlToMarkdown.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "exchange/ImportHtml.h"
#include "platform/TextCodec.h"

namespace {

using namespace std::string_view_literals;

// Elements that end the current paragraph and are rendered as blocks; "html" and "body" are here
// so a nested document still yields blocks.
constexpr std::array kBlockNames = {"address"sv, "article"sv, "aside"sv, "blockquote"sv, "body"sv, "center"sv,
                                    "dd"sv,      "details"sv, "div"sv,   "dl"sv,         "dt"sv,   "figcaption"sv,
                                    "figure"sv,  "footer"sv,  "form"sv,  "h1"sv,         "h2"sv,   "h3"sv,
                                    "h4"sv,      "h5"sv,      "h6"sv,    "header"sv,     "hr"sv,   "li"sv,
                                    "main"sv,    "nav"sv,     "ol"sv,    "p"sv,          "pre"sv,  "section"sv,
                                    "summary"sv, "table"sv,   "ul"sv,    "html"sv};
// Elements dropped with all their content, whether met as a block or inline.
constexpr std::array kSkipped = {"script"sv, "style"sv, "head"sv, "title"sv, "meta"sv, "link"sv,
                                 "noscript"sv, "template"sv, "iframe"sv, "object"sv, "embed"sv};

template <size_t N>
bool In(const std::array<std::string_view, N>& list, std::string_view name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Names are lower-cased so tag case does not matter; a node without a name gives "", which matches
// nothing.
std::string NameOf(const xmlNode* node)
{
    return node->name ? ToLowerAscii(reinterpret_cast<const char*>(node->name)) : std::string();
}

// The value libxml2 allocates is copied into a std::string and freed; a missing attribute gives
// "".
std::string Attribute(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

// Gives the text of the node and all its descendants joined, with markup dropped, which is how pre
// and code keep their text as it is.
std::string Content(const xmlNode* node)
{
    xmlChar* value = xmlNodeGetContent(node);
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

bool IsBlock(const xmlNode* node)
{
    return node->type == XML_ELEMENT_NODE && In(kBlockNames, NameOf(node));
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A URL as a Markdown link destination: in <...> when it holds a blank or parentheses.
std::string Destination(std::string_view url)
{
    std::string out;
    for (char c : url) {
        if (c == '<' || c == '>')
            out += c == '<' ? "%3C" : "%3E";
        else if (c == '\n' || c == '\r')
            continue;
        else
            out += c;
    }
    if (out.find_first_of(" ()\t") != std::string::npos || out.empty())
        return "<" + out + ">";
    return out;
}

// Inline text's blanks as a browser shows them: each run one space.
std::string Collapse(std::string_view text)
{
    // "  a\n\tb " gives " a b ": a run at either end still leaves one space, which Delimit and
    // FinishParagraph later place or trim.
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    if (blank)
        out += ' ';
    return out;
}

// Wraps `inner` in `mark` on both sides, keeping blanks at its ends outside (where CommonMark wants them).
std::string Delimit(const std::string& inner, std::string_view mark)
{
    // " bold " with "**" gives " **bold** ". Text that is all blanks comes back unchanged rather
    // than as empty emphasis.
    const size_t first = inner.find_first_not_of(' ');
    if (first == std::string::npos)
        return inner;
    const size_t last = inner.find_last_not_of(' ');
    return inner.substr(0, first) + std::string(mark) + inner.substr(first, last - first + 1) + std::string(mark) +
           inner.substr(last + 1);
}

// A code span holding `text` as it is.
std::string CodeSpan(std::string_view text)
{
    // The fence is one backtick longer than the longest run inside, so "a``b" gives "```a``b```".
    size_t longest = 0, run = 0;
    for (char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const std::string fence(longest + 1, '`');
    // A space pads both sides when the text starts or ends with a backtick, or starts with a
    // space.
    const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`' || text.front() == ' ');
    return fence + (pad ? " " : "") + std::string(text) + (pad ? " " : "") + fence;
}

// Lines of `text` each starting with `first` (the first) or `rest`.
std::string Indent(std::string_view text, std::string_view first, std::string_view rest)
{
    std::string out;
    size_t start = 0;
    bool isFirst = true;
    // Using <= lets text ending in '\n' produce a final empty line, so the line count is kept.
    while (start <= text.size()) {
        const size_t nl = text.find('\n', start);
        const std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        if (!isFirst)
            out += '\n';
        // An empty line after the first gets `rest` trimmed: for a blockquote it gets ">" so the
        // quote stays unbroken, and for a list's spaces it gets nothing.
        if (!line.empty() || isFirst)
            out += isFirst ? first : rest;
        else if (!TrimWhite(rest).empty())
            out += TrimWhite(rest);
        out += line;
        isFirst = false;
        if (nl == std::string_view::npos)
            break;
        start = nl + 1;
    }
    return out;
}

// Escapes what would start a block at the start of a line of a paragraph.
std::string EscapeLineStarts(const std::string& paragraph)
{
    std::string out;
    size_t start = 0;
    while (start <= paragraph.size()) {
        const size_t nl = paragraph.find('\n', start);
        std::string line = paragraph.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // An all-blank line is left as it is.
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos) {
            line.erase(0, first); // leading blanks would make an indented code block
            const char c = line[0];
            size_t digits = 0;
            while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
                ++digits;
            // '*', '_' and the rest are escaped already by MarkdownEscape. Only characters that
            // start a heading, list, rule, setext underline or quote are handled here.
            if (c == '#' || c == '+' || c == '-' || c == '=' || c == '>')
                line.insert(0, "\\");
            else if (digits > 0 && digits < line.size() && (line[digits] == '.' || line[digits] == ')'))
                line.insert(digits, "\\");
        }
        out += line;
        if (nl == std::string::npos)
            break;
        out += '\n';
        start = nl + 1;
    }
    return out;
}

class CMarkdownWriter {
public:
    explicit CMarkdownWriter(IMarkdownLinks& links) : m_links(links) {}

    // The blocks of `node`'s children, separated by blank lines.
    std::string Blocks(const xmlNode* node, int depth)
    {
        std::vector<std::string> blocks;
        std::string paragraph;
        // Turns the inline text gathered so far into one paragraph block; an empty result adds
        // nothing, so consecutive blocks do not gain empty paragraphs.
        auto flush = [&] {
            std::string text = FinishParagraph(paragraph);
            if (!text.empty())
                blocks.push_back(std::move(text));
            paragraph.clear();
        };
        for (const xmlNode* child = node->children; child; child = child->next) {
            // Past depth 400 the remaining children are dropped, which bounds recursion on deeply
            // nested input.
            if (depth > 400)
                break;
            if (child->type == XML_ELEMENT_NODE && In(kSkipped, NameOf(child)))
                continue;
            if (IsBlock(child)) {
                flush();
                std::string block = Block(child, depth + 1);
                // A block that renders to blanks only is dropped, so it adds no extra blank lines.
                if (!TrimWhite(block).empty())
                    blocks.push_back(std::move(block));
            } else {
                paragraph += Inline(child, depth + 1);
            }
        }
        flush();
        std::string out;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i)
                out += "\n\n";
            out += blocks[i];
        }
        return out;
    }

private:
    // A paragraph's inline Markdown as lines: blanks at the ends of each trimmed.
    static std::string FinishParagraph(const std::string& inlineText)
    {
        std::string out;
        size_t start = 0;
        // Each line is trimmed, and leading empty lines are skipped until the first line with
        // text.
        while (start <= inlineText.size()) {
            const size_t nl = inlineText.find('\n', start);
            const std::string_view line =
                TrimWhite(std::string_view(inlineText).substr(start, nl == std::string::npos ? nl : nl - start));
            if (!out.empty() || !line.empty()) {
                if (!out.empty())
                    out += '\n';
                out += line;
            }
            if (nl == std::string::npos)
                break;
            start = nl + 1;
        }
        // Hard breaks at the end of a paragraph are nothing.
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
            if (out.ends_with("\\"))
                out.pop_back();
        }
        while (!out.empty() && IsBlank(out.back()))
            out.pop_back();
        return EscapeLineStarts(out);
    }

    std::string Block(const xmlNode* node, int depth)
    {
        const std::string name = NameOf(node);
        // An ATX heading must fit on one line, so breaks inside become spaces; the digit of h1 to
        // h6 gives the count of '#'. An empty heading is dropped.
        if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
            std::string text = std::string(TrimWhite(OneLine(InlineChildren(node, depth))));
            if (text.empty())
                return {};
            return std::string(static_cast<size_t>(name[1] - '0'), '#') + " " + text;
        }
        if (name == "hr")
            return "---";
        if (name == "ul" || name == "ol")
            return List(node, depth, name == "ol");
        if (name == "blockquote")
            return Indent(Blocks(node, depth), "> ", "> ");
        // Content ignores the markup inside pre, so the code keeps its text and spacing.
        if (name == "pre")
            return Fenced(Content(node));
        if (name == "table")
            return Table(node, depth);
        // An li outside any list still gets a bullet, and its continuation lines are indented to
        // match.
        if (name == "li") // outside a list
            return Indent(Blocks(node, depth), "- ", "  ");
        return Blocks(node, depth);
    }

    static std::string Fenced(std::string text)
    {
        // Only one leading newline is dropped, while trailing newlines all go, so the closing
        // fence sits right after the last line.
        if (text.starts_with("\n"))
            text.erase(0, 1);
        while (text.ends_with("\n"))
            text.pop_back();
        size_t longest = 0, run = 0;
        for (char c : text) {
            run = c == '`' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        // The fence is at least three backticks and longer than any run of backticks in the code.
        const std::string fence(std::max<size_t>(3, longest + 1), '`');
        return fence + "\n" + text + "\n" + fence;
    }

    std::string List(const xmlNode* list, int depth, bool ordered)
    {
        std::string out;
        int number = 1;
        if (ordered) {
            const std::string start = Attribute(list, "start");
            if (!start.empty())
                number = std::max(0, ParseLeadingInt32(start));
        }
        for (const xmlNode* item = list->children; item; item = item->next) {
            if (item->type != XML_ELEMENT_NODE)
                continue;
            const std::string itemName = NameOf(item);
            // A ul or ol placed straight inside a list, not in an li, is rendered as a sublist
            // indented four spaces.
            if (itemName == "ul" || itemName == "ol") { // a list straight inside a list
                if (!out.empty())
                    out += '\n';
                out += Indent(List(item, depth + 1, itemName == "ol"), "    ", "    ");
                continue;
            }
            std::string content = Blocks(item, depth + 1);
            std::string marker = ordered ? std::to_string(number++) + ". " : "- ";
            // A check mark first makes a task.
            for (const auto& [box, task] : {std::pair{kBallotBox, "[ ] "sv}, std::pair{kBallotBoxChecked, "[x] "sv}}) {
                if (content.starts_with(box)) {
                    content.erase(0, box.size());
                    if (content.starts_with(" "))
                        content.erase(0, 1);
                    marker += task;
                    break;
                }
            }
            if (!out.empty())
                out += '\n';
            // Continuation lines line up under the item's text: "- " gives two spaces and "10. "
            // gives four, taken from the number just used.
            const std::string indent(ordered ? std::to_string(number - 1).size() + 2 : 2, ' ');
            out += Indent(content, marker, indent);
        }
        return out;
    }

    std::string Table(const xmlNode* table, int depth)
    {
        std::vector<std::vector<std::string>> rows;
        // Rows in document order, through thead, tbody and tfoot.
        std::function<void(const xmlNode*)> collect = [&](const xmlNode* node) {
            for (const xmlNode* child = node->children; child; child = child->next) {
                if (child->type != XML_ELEMENT_NODE)
                    continue;
                const std::string name = NameOf(child);
                if (name == "tr") {
                    std::vector<std::string> cells;
                    for (const xmlNode* cell = child->children; cell; cell = cell->next) {
                        if (cell->type != XML_ELEMENT_NODE)
                            continue;
                        const std::string cellName = NameOf(cell);
                        if (cellName != "td" && cellName != "th")
                            continue;
                        // While a cell is rendered, br becomes a literal <br>, since a table row
                        // must stay on one line.
                        m_inTable = true;
                        std::string text = Blocks(cell, depth + 1);
                        m_inTable = false;
                        // Paragraph breaks and hard breaks become <br>, and any other newline
                        // becomes a space, so each cell fits its row.
                        ReplaceAll(text, "\n\n", "<br>");
                        ReplaceAll(text, "\\\n", "<br>");
                        ReplaceAll(text, "\n", " ");
                        cells.push_back(std::string(TrimWhite(text)));
                    }
                    rows.push_back(std::move(cells));
                } else if (name == "thead" || name == "tbody" || name == "tfoot") {
                    collect(child);
                }
            }
        };
        // Finds tr elements directly under the table or under thead, tbody or tfoot, in document
        // order; other children are ignored.
        collect(table);
        size_t columns = 0;
        for (const auto& row : rows)
            columns = std::max(columns, row.size());
        // A table with no row, or only rows without cells, renders as nothing.
        if (rows.empty() || columns == 0)
            return {};
        // Short rows are padded with empty cells up to the widest row's column count.
        auto line = [columns](const std::vector<std::string>& cells) {
            std::string out = "|";
            for (size_t i = 0; i < columns; ++i)
                out += " " + (i < cells.size() ? cells[i] : std::string()) + " |";
            return out;
        };
        // The first row always becomes the header row, whether it held th or td cells.
        std::string out = line(rows[0]) + "\n|";
        for (size_t i = 0; i < columns; ++i)
            out += " --- |";
        for (size_t r = 1; r < rows.size(); ++r)
            out += "\n" + line(rows[r]);
        return out;
    }

    static std::string OneLine(std::string text)
    {
        // Hard breaks go first, so the backslash of each break is removed along with its newline.
        ReplaceAll(text, "\\\n", " ");
        ReplaceAll(text, "\n", " ");
        return text;
    }

    std::string InlineChildren(const xmlNode* node, int depth)
    {
        std::string out;
        for (const xmlNode* child = node->children; child; child = child->next)
            out += Inline(child, depth + 1);
        return out;
    }

    std::string Inline(const xmlNode* node, int depth)
    {
        // Past depth 400 inline content is dropped.
        if (depth > 400)
            return {};
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            // Blank runs collapse before escaping; MarkdownEscape also escapes '|', which a table
            // cell needs.
            return MarkdownEscape(Collapse(Content(node))); // '|' too, as a table's cell needs
        }
        if (node->type != XML_ELEMENT_NODE)
            return {};
        const std::string name = NameOf(node);
        if (In(kSkipped, name))
            return {};
        if (IsBlock(node)) // a block inside an inline element: its own line
            return "\\\n" + OneLine(Blocks(node, depth)) + "\\\n";
        if (name == "br")
            return m_inTable ? "<br>" : "\\\n";
        if (name == "b" || name == "strong")
            return Delimit(InlineChildren(node, depth), "**");
        if (name == "i" || name == "em" || name == "cite" || name == "var" || name == "dfn")
            return Delimit(InlineChildren(node, depth), "*");
        if (name == "s" || name == "strike" || name == "del")
            return Delimit(InlineChildren(node, depth), "~~");
        if (name == "code" || name == "tt" || name == "kbd" || name == "samp")
            return CodeSpan(Collapse(Content(node)));
        if (name == "u" || name == "ins" || name == "sup" || name == "sub" || name == "mark") {
            const std::string inner = InlineChildren(node, depth);
            // Kept as raw HTML with the same tag name, since Markdown has no syntax for them;
            // blank content is returned without the tags.
            return TrimWhite(inner).empty() ? inner : "<" + name + ">" + inner + "</" + name + ">";
        }
        if (name == "img")
            return Picture(node);
        if (name == "a")
            return Anchor(node, depth);
        return InlineChildren(node, depth); // font, span and the rest: their content
    }

    std::string Picture(const xmlNode* node)
    {
        const std::string src = Attribute(node, "src");
        if (TrimWhite(src).empty())
            return {};
        std::string alt = Attribute(node, "alt");
        if (alt.empty())
            alt = Attribute(node, "title");
        // The alt text falls back to title. The address is rewritten by m_links.Address with true,
        // the flag used for pictures.
        return "![" + MarkdownEscape(Collapse(alt)) + "](" + Destination(m_links.Address(src, true)) + ")";
    }

    std::string Anchor(const xmlNode* node, int depth)
    {
        const std::string href = Attribute(node, "href");
        // A thumbnail that links its picture is the picture.
        const xmlNode* only = nullptr;
        int elements = 0;
        bool text = false;
        for (const xmlNode* child = node->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                only = child;
                ++elements;
            } else if (child->type == XML_TEXT_NODE && !TrimWhite(Content(child)).empty()) {
                text = true;
            }
        }
        // A link counts as a thumbnail only when it has exactly one element child, that child is
        // an img, there is no non-blank text, and m_links.IsHeldPicture accepts the href.
        if (!href.empty() && elements == 1 && !text && NameOf(only) == "img" && m_links.IsHeldPicture(href)) {
            std::string alt = Attribute(only, "alt");
            if (alt.empty()) {
                // Without alt, the text after the last '/' is used, minus everything up to its
                // first '_': "res/ab12_photo.png" gives "photo.png".
                const std::string target = std::string(href.substr(href.rfind('/') + 1));
                const size_t underscore = target.find('_');
                alt = underscore == std::string::npos ? target : target.substr(underscore + 1);
            }
            return "![" + MarkdownEscape(Collapse(alt)) + "](" + Destination(m_links.Address(href, true)) + ")";
        }
        const std::string inner = InlineChildren(node, depth);
        // A blank, javascript: or vbscript: address drops the link and keeps only its text.
        if (TrimWhite(href).empty() || IsScriptHref(href))
            return inner;
        if (TrimWhite(inner).empty())
            return "[" + MarkdownEscape(href) + "](" + Destination(m_links.Address(href, false)) + ")";
        return "[" + inner + "](" + Destination(m_links.Address(href, false)) + ")";
    }

    static bool IsScriptHref(std::string_view href)
    {
        const std::string lower = ToLowerAscii(TrimWhite(href));
        return lower.starts_with("javascript:") || lower.starts_with("vbscript:");
    }

    IMarkdownLinks& m_links;
    // Set only while a table cell is rendered; br checks it.
    bool m_inTable = false;
};

} // namespace

// Escapes characters that would read as Markdown syntax. Blanks are not touched; Collapse and the
// block writers handle layout.
std::string MarkdownEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
        case '`':
        case '*':
        case '_':
        case '[':
        case ']':
        case '<':
        case '>':
        case '~':
        case '|':
            out += '\\';
            out += c;
            break;
        case '!':
            // '!' is escaped only right before '[', the only place it starts an image.
            out += i + 1 < text.size() && text[i + 1] == '[' ? "\\!" : "!";
            break;
        case '&': {
            // Only what would read as an entity.
            const char next = i + 1 < text.size() ? text[i + 1] : ' ';
            // "AT&T" becomes "AT\&T" and "&#" becomes "\&#", while "a & b" is left as it is.
            const bool entity = next == '#' || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
            out += entity ? "\\&" : "&";
            break;
        }
        default: out += c;
        }
    }
    return out;
}

std::string HtmlToMarkdown(std::string_view html, IMarkdownLinks& links)
{
    // htmlReadMemory takes an int length, so empty input and input longer than int's maximum give
    // "" without parsing.
    if (html.empty() || html.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return {};
    // Parse errors and warnings are suppressed, the network is not used, and the declared encoding
    // is ignored in favour of UTF-8.
    constexpr int kOptions = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC;
    const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", kOptions), xmlFreeDoc);
    if (!doc)
        return {};
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    const xmlNode* body = root;
    // The last body child of the root wins. Without one, the root itself is rendered, and with no
    // root at all the result is "".
    for (const xmlNode* child = root ? root->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && NameOf(child) == "body")
            body = child;
    if (!body)
        return {};
    CMarkdownWriter writer(links);
    return writer.Blocks(body, 0);
}
