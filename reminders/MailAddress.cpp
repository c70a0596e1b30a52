/*
 * Splits user-typed mailbox text into name and address and blanks control characters in header
 * text, so neither can break a mail header line.
 */
#include "reminders/MailAddress.h"

#include "platform/TextCodec.h"

namespace {

bool IsControl(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

std::string WithoutControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!IsControl(c))
            out += c;
    return out;
}

} // namespace

std::string HeaderSafe(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        out += IsControl(c) ? ' ' : c;
    return out;
}

CMailAddress CMailAddress::Parse(std::string_view text)
{
    text = TrimWhite(text);
    CMailAddress a;
    size_t open = text.find('<');
    size_t close = open == std::string_view::npos ? std::string_view::npos : text.find('>', open + 1);
    // Example: "Ann <a@b>" gives name "Ann" and address "a@b", while "<>" has nothing between the
    // brackets, so the whole "<>" becomes the address.
    if (close != std::string_view::npos && close > open + 1) {
        a.m_name = WithoutControls(TrimWhite(text.substr(0, open)));
        a.m_address = WithoutControls(text.substr(open + 1, close - open - 1));
    } else {
        a.m_address = WithoutControls(text);
    }
    return a;
}
