#include "tools/TitleCut.h"

#include <vector>

std::string CutTitleToWidth(std::string_view title, int available,
                            const std::function<int(std::string_view)>& width, bool& cut)
{
    cut = false;
    // Byte offsets where each UTF-8 character starts, so no character is split.
    std::vector<size_t> starts;
    for (size_t i = 0; i < title.size(); ++i)
        if ((static_cast<unsigned char>(title[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    const size_t count = starts.size();
    auto prefix = [&](size_t chars) { return title.substr(0, chars < count ? starts[chars] : title.size()); };
    for (size_t i = 0; i < count; ++i) {
        if (width(prefix(i)) > available) {
            if (i < 6)
                return std::string(title);
            cut = true;
            return std::string(prefix(i - 1)) + "...";
        }
    }
    return std::string(title);
}
