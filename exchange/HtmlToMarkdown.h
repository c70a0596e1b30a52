#pragma once
// A note page as Markdown (CommonMark with GitHub's pipe tables,
// strikethrough and task lists), read with libxml2's HTML parser as a
// browser reads it: paragraphs and lines, headings, lists (a check mark
// at an item's start makes it a task), quotes, code, links, pictures and
// tables; colours and fonts are left behind, underlines and super- and
// subscripts kept as inline HTML.
#include <optional>
#include <string>
#include <string_view>

class IMarkdownLinks {
public:
    virtual ~IMarkdownLinks() = default;
    // The address to write for `url` (an href or a src as the page has it).
    virtual std::string Address(std::string_view url, bool picture) = 0;
    // Whether a link's target is a picture the note holds: a link whose only
    // content is a picture (a thumbnail) then becomes that picture itself.
    virtual bool IsHeldPicture(std::string_view url) = 0;
};

// The Markdown of the page's body.
std::string HtmlToMarkdown(std::string_view html, IMarkdownLinks& links);

// Text escaped for Markdown: nothing in it is read as markup.
std::string MarkdownEscape(std::string_view text);
