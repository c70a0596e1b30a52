#pragma once
// The HTML of an imported note (an Evernote note's body, Markdown made into
// HTML) read with a real HTML parser and written out again as a note page's
// body: scripts, frames, embedded objects and event handlers left out,
// Evernote's own elements (en-media, en-todo, en-crypt) replaced, and local
// pictures and files handed to the import to copy into the bin folder.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using CHtmlAttributes = std::vector<std::pair<std::string, std::string>>;

// The value of attribute `name` (lower case), or none.
std::optional<std::string> AttributeOf(const CHtmlAttributes& attributes, std::string_view name);

// What the conversion asks the import for. Every URL is as the page wrote it.
class IImportHtmlHooks {
public:
    virtual ~IImportHtmlHooks() = default;
    // An <en-media> element: the HTML that takes its place.
    virtual std::string Media(const CHtmlAttributes& attributes) = 0;
    // An <img> whose src has no scheme but file: (a file on this machine):
    // the HTML that takes its place, or none to keep it.
    virtual std::optional<std::string> LocalPicture(std::string_view src, const CHtmlAttributes& attributes) = 0;
    // A link whose href has no scheme but file: the href that takes its place, or none to keep it.
    virtual std::optional<std::string> LocalLink(std::string_view href) = 0;
};

struct CImportedHtml {
    std::string html; // the body's content
    std::string text; // its text, a line per block, as the note's text companion holds it
};

// U+2610 and U+2611: what an Evernote to-do box and a task list's check box become.
inline constexpr std::string_view kBallotBox = "\xE2\x98\x90";
inline constexpr std::string_view kBallotBoxChecked = "\xE2\x98\x91";

CImportedHtml ConvertImportedHtml(std::string_view html, IImportHtmlHooks& hooks);

// The text of a note page (its body), as ConvertImportedHtml gives it: what
// the text companion of a note made by an import holds.
std::string PlainTextOfHtml(std::string_view html);

// Whether a URL names a file on this machine: no scheme, or "file:".
bool IsLocalUrl(std::string_view url);
