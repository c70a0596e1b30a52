#include "tools/TitleCut.h"

#include <vector>

std::string CutTitleToWidth(std::string_view title, int available,
                            const std::function<int(std::string_view)>& width, bool& cut)
{
    cut = false;
    if (width(title) <= available)
        return std::string(title);
    cut = true;
    constexpr std::string_view kDots = "...";
    // Byte offsets where each UTF-8 character starts, so no character is split.
    std::vector<size_t> starts;
    for (size_t i = 0; i < title.size(); ++i)
        if ((static_cast<unsigned char>(title[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    auto prefix = [&](size_t chars) { return title.substr(0, chars < starts.size() ? starts[chars] : title.size()); };
    auto fits = [&](size_t chars) { return width(std::string(prefix(chars)) + std::string(kDots)) <= available; };
    if (!fits(0))
        return std::string();
    // Widths grow with the prefix: the longest one that fits, found by halving.
    size_t low = 0, high = starts.size();
    while (low + 1 < high) {
        const size_t mid = (low + high) / 2;
        (fits(mid) ? low : high) = mid;
    }
    std::string_view kept = prefix(low);
    while (!kept.empty() && kept.back() == ' ')
        kept.remove_suffix(1);
    return std::string(kept) + std::string(kDots);
}
