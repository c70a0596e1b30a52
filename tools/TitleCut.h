#pragma once
#include <functional>
#include <string>
#include <string_view>

// The text the sidebar draws for `title` in `available` pixels; `width`
// measures a piece of text. A title that fits is drawn whole; a longer one
// as its longest prefix of whole characters (without trailing blanks) that
// still fits with "..." after it, and `cut` is set. The result never needs
// more than `available` pixels: when not even "..." fits, it is empty.
std::string CutTitleToWidth(std::string_view title, int available,
                            const std::function<int(std::string_view)>& width, bool& cut);
