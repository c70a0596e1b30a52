#pragma once
// The HTML the Insert commands put at the caret of a note (hyperlinks, tables)
// and the rules the window follows around them (the date-and-time text, the
// link type of inserted files). Files themselves: notes/FileInserter.h.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class IClock;
class IUserMessages;

// `text` as HTML character data: "&", "<" and ">" become references.
std::string HtmlText(std::string_view text);
// `value` for a double-quoted attribute: "&", "\"", "<" and ">" become references.
std::string HtmlAttribute(std::string_view value);

// --- hyperlink dialog ------------------------------------------------------

inline constexpr size_t kHyperlinkTypeCount = 6;
// The entries of the type drop-down, and the prefix each puts before the URL.
inline constexpr std::array<std::string_view, kHyperlinkTypeCount> kHyperlinkTypes{
    "http:", "mailto:", "file:", "news:", "https:", "(other)"};
inline constexpr std::array<std::string_view, kHyperlinkTypeCount> kHyperlinkPrefixes{
    "http://", "mailto:", "file:///", "news:", "https://", ""};

// The URL edit's text after the type changes to `type` (an index of
// kHyperlinkTypes): the first prefix, in table order, that the URL starts
// with is replaced by the type's prefix. An index out of range changes nothing.
std::string UrlForHyperlinkType(std::string_view url, size_t type);

// What OK inserts: "<a href=\"URL\">NAME</a>" with both edits trimmed and an
// empty name replaced by the URL. False, after "Error, URL field must be
// filled in", when the URL is empty: the dialog stays open.
[[nodiscard]] bool HyperlinkHtml(std::string_view url, std::string_view name, IUserMessages& messages,
                                 std::string& html);

// --- table -----------------------------------------------------------------

// Colours as Windows colour values, 0x00BBGGRR.
struct CTableColours {
    uint32_t headerFont = 0;
    uint32_t headerBackground = 0;
    uint32_t bodyFont = 0;
    uint32_t bodyBackground = 0;
};

inline constexpr std::array<std::string_view, 6> kTableFormats{
    "Gray & White", "Gray & Gray", "Gray Header", "White Header", "Blue Header", "Black Header"};

// The colours of a predefined format (an index of kTableFormats; others give
// the first). The last four give the body the note colours of the settings
// `font_color` and `background_color`.
CTableColours TableFormatColours(size_t format, uint32_t fontColor, uint32_t backgroundColor);

// The ranges the Insert Table dialog offers; the builder keeps to them too.
struct CIntRange {
    int low;
    int high;
    int Clamp(int value) const { return value < low ? low : value > high ? high : value; }
};
inline constexpr CIntRange kTableRows{1, 100};
inline constexpr CIntRange kTableColumns{1, 10};
inline constexpr CIntRange kTableBorder{1, 10};

struct CTableSpec {
    int rows = 2;
    int columns = 2;
    int border = 1;
    CTableColours colours;
};

// The table, its id "table" and the current time, its first row in the header
// colours, followed by an empty paragraph. Sizes outside the dialog's ranges
// are brought into them.
std::string TableHtml(const CTableSpec& table, IClock& clock);

// --- date and time ---------------------------------------------------------

// The current time in local time, in the long date-and-time form of the
// LC_TIME locale: the text the Date & Time command pastes.
std::string DateTimeText(IClock& clock);

// --- link type of inserted files ---------------------------------------------

// The `note_link_type` values; the Select Link dialog answers the first two.
inline constexpr int kLinkTypeCopy = 0;
inline constexpr int kLinkTypeLink = 1;
inline constexpr int kLinkTypeAsk = 2;

// The Select Link dialog's answer: copy when "Copy file and create link" is selected.
int SelectLinkAnswer(bool copySelected);
// Whether a link type means copying the file into the bin folder: anything but "link" does.
bool LinkTypeCopies(int linkType);
// The copy flag for dropped files under the `note_link_type` setting; "Ask"
// takes the answer of `ask` (the Select Link dialog; none when cancelled,
// and then none here: nothing is inserted).
std::optional<bool> CopyForDroppedFiles(int noteLinkType, const std::function<std::optional<int>()>& ask);
