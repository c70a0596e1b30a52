#pragma once
#include <functional>
#include <string>
#include <string_view>

// The text the sidebar draws for `title` in `available` pixels. `width`
// measures a piece of text. The title's first i characters are measured for
// i = 0, 1, ...; at the first i that is too wide, a title of fewer than six
// such characters is drawn whole (and clipped), a longer one as its first
// i - 1 characters and "...", and `cut` is set.
std::string CutTitleToWidth(std::string_view title, int available,
                            const std::function<int(std::string_view)>& width, bool& cut);
