#pragma once
#include <string>
#include <string_view>

// A mailbox as the user typed it: "Name <address>" or a bare address.
struct CMailAddress {
    std::string m_name;    // display name; may be empty
    std::string m_address; // what goes between "<" and ">" on the wire

    // From text trimmed of white space: when it holds a "<" and, later, a ">"
    // with at least one character between them, those characters are the
    // address and the trimmed text before "<" is the name; otherwise the
    // whole text is the address. Line breaks and other control characters,
    // which would start a new header or SMTP command, are dropped.
    static CMailAddress Parse(std::string_view text);
};

// Header text with every line break and other control character replaced
// by a blank, so that text from a note or a setting can never start a header
// of its own.
std::string HeaderSafe(std::string_view text);
