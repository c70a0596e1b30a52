#pragma once
#include <optional>
#include <string>

// A note made ready for printing: its page as saved, with a heading of its
// title put at the start of the body. The note file itself never changes.

// "<p><b><font size="5">TITLE</font></b></p><hr>", the title's markup
// characters written as entities, so that the heading shows the title as the
// title bar does and cannot swallow the page after it.
std::string PrintHeading(const std::string& title);

// `page` with `heading` right after the '>' that closes its body tag (the
// tag in any case); after the page's first '>' when it has no body tag; in
// front of it all when it has no '>'.
std::string PageWithHeading(const std::string& page, const std::string& heading);
