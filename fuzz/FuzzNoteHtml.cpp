// A note's page as its save prepares it: the first bytes choose a pending
// page colour, the rest is the page. The bin folder's address never survives
// the save, and a page without it and without a colour stays as it was.
#include <optional>
#include <string>

#include "fuzz/FuzzStore.h"
#include "notes/NoteSaveText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::optional<CPageColour> colour;
    if (size >= 4 && data[0] & 1)
        colour = CPageColour{data[1], data[2], data[3]};
    const size_t skip = size >= 4 ? 4 : size;
    const std::string html(reinterpret_cast<const char*>(data) + skip, size - skip);
    const std::string binUrl = "file:///home/me/Quillnote/html/bin";
    const std::string saved = PrepareNoteHtmlForSave(html, binUrl, colour);
    if (html.find(binUrl) == std::string::npos)
        QN_FUZZ_CHECK(colour || saved == html);
    QN_FUZZ_CHECK(html.find(binUrl) != std::string::npos || saved.find(binUrl) == std::string::npos);
    return 0;
}
