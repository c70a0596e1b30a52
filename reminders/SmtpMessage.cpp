/*
 * Composes an outgoing mail: a header block with date, mailboxes, subject and mailer, then either
 * nothing more or a multipart section with the HTML body in quoted-printable. Header values pass
 * HeaderSafe and stay plain ASCII when short; otherwise they split into Base64 encoded words. The
 * body encoder keeps lines within 76 characters and never starts a line with a full stop.
 */
#include "reminders/SmtpMessage.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

#include "platform/Clock.h"

namespace {

constexpr size_t kQpLineLimit = 76;
constexpr size_t kPlainHeaderLimit = 70;
// 45 bytes make exactly 15 groups of three, so every word but the last needs no padding.
constexpr size_t kEncodedWordBytes = 45; // 60 Base64 characters a word

const char kHex[] = "0123456789ABCDEF";

std::string Base64(std::string_view bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Whole three-byte groups become four characters. A tail of one byte gives two characters and
    // "==", and a tail of two gives three and "=".
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool IsPlainAscii(std::string_view text)
{
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E)
            return false;
    }
    return true;
}

// A display name: a quoted string when it is short ASCII, else encoded words.
std::string EncodePhrase(std::string_view name)
{
    // A name over 70 bytes, or one holding a control or non-ASCII byte, skips quoting and uses
    // encoded words.
    if (!IsPlainAscii(name) || name.size() > kPlainHeaderLimit)
        return EncodeHeaderText(name);
    std::string out = "\"";
    for (char c : name) {
        // Quotes and backslashes are escaped so the name cannot close the quoted string early.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string FormatMailbox(const CMailAddress& a)
{
    std::string address = "<" + HeaderSafe(a.m_address) + ">";
    std::string name = HeaderSafe(a.m_name);
    if (name.empty())
        return address;
    return EncodePhrase(name) + " " + address;
}

// "Tue, 05 Mar 2024 09:00:00 +0100"
std::string FormatDate(int64_t moment)
{
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    // When the moment cannot be converted, the fields describe the epoch start with a zero offset.
    if (!ToLocalTime(moment, tm)) {
        // The start of the epoch, in UTC: Thursday 1 January 1970.
        tm = std::tm{};
        tm.tm_year = 70;
        tm.tm_mday = 1;
        tm.tm_wday = 4;
    }
    // tm_gmtoff is seconds east of UTC, so 3600 gives "+0100" and -19800 gives 330 minutes and
    // "-0530".
    long offset = tm.tm_gmtoff / 60;
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0)
        offset = -offset;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[tm.tm_wday % 7], tm.tm_mday,
                  kMonths[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, offset / 60,
                  offset % 60);
    return buf;
}

std::string MakeBoundary()
{
    // "=_" never occurs in quoted-printable text, so the body cannot hold it.
    std::random_device rd;
    std::string out = "----=_NextPart_";
    // Four 32-bit draws give 32 hex digits, eight per draw, highest nibble first.
    for (int i = 0; i < 4; ++i) {
        uint32_t v = rd();
        for (int k = 0; k < 8; ++k)
            out += kHex[(v >> (28 - 4 * k)) & 15];
    }
    return out;
}

} // namespace

std::string EncodeQuotedPrintable(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    size_t lineLength = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        bool last = i + 1 == bytes.size();
        // Printable ASCII other than "=" stays as is. A blank or tab stays literal only when
        // another byte follows it.
        bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
        // A full stop opening a line could be taken for the end of the mail.
        if (c == '.' && lineLength == 0)
            literal = false;
        size_t width = literal ? 1 : 3;
        // Room for the "=" of a soft break, unless this is the last byte.
        if (lineLength + width > kQpLineLimit - (last ? 0 : 1)) {
            out += "=\r\n";
            lineLength = 0;
            // A full stop pushed to the start of the new line is encoded as "=2E", like one
            // opening any line.
            if (c == '.')
                literal = false, width = 3;
        }
        if (literal) {
            out += static_cast<char>(c);
        } else {
            out += '=';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        lineLength += width;
    }
    return out;
}

std::string EncodeHeaderText(std::string_view utf8)
{
    if (IsPlainAscii(utf8) && utf8.size() <= kPlainHeaderLimit)
        return std::string(utf8);
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        size_t end = std::min(utf8.size(), pos + kEncodedWordBytes);
        // Never split a UTF-8 sequence between two words.
        while (end < utf8.size() && end > pos + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(utf8.substr(pos, end - pos)) + "?=";
        pos = end;
    }
    return out;
}

void CSmtpMessage::SetHtmlBody(std::string html)
{
    m_mime = true;
    m_htmlBody = std::move(html);
}

std::string CSmtpMessage::Compose(int64_t date) const
{
    std::string out;
    out += "Date: " + FormatDate(date) + "\r\n";
    out += "From: " + FormatMailbox(m_from) + "\r\n";
    out += "To: " + FormatMailbox(m_to) + "\r\n";
    out += "Subject: " + EncodeHeaderText(HeaderSafe(m_subject)) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += std::string("X-Mailer: ") + kMailer + "\r\n";
    // Without an HTML body, the message ends with the blank line after the headers.
    if (!m_mime) {
        out += "Content-Type: text/plain; charset=\"utf-8\"\r\n";
        out += "Content-Transfer-Encoding: 7bit\r\n\r\n";
        return out;
    }
    std::string boundary = MakeBoundary();
    out += "Content-Type: multipart/mixed;\r\n\tboundary=\"" + boundary + "\"\r\n";
    out += "\r\n";
    out += std::string(kPreamble) + "\r\n";
    out += "\r\n--" + boundary + "\r\n";
    out += "Content-Type: text/html; charset=\"utf-8\"\r\n";
    out += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    out += EncodeQuotedPrintable(m_htmlBody);
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}
