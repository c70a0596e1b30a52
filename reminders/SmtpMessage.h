#pragma once
#include <cstdint>
#include <string>

#include "reminders/MailAddress.h"

// One e-mail as the reminders send it: sender, one recipient, subject, and
// optionally an HTML body, which makes the message MIME multipart with one
// text/html part.
class CSmtpMessage {
public:
    static constexpr const char* kMailer = "Tallpine Software 1.1";
    static constexpr const char* kPreamble = "This is a multi-part message in MIME format";

    CMailAddress m_from;
    CMailAddress m_to;
    std::string m_subject;  // UTF-8
    bool m_mime = false;    // multipart with the HTML part
    std::string m_htmlBody; // UTF-8

    // Makes the message multipart and gives it `html` as its HTML part.
    void SetHtmlBody(std::string html);

    // The message as it goes over the wire: headers and body with CR LF line
    // ends, no line longer than 998 characters, header text safe from line
    // breaks, non-ASCII text encoded. `date` stamps the Date header.
    std::string Compose(int64_t date) const;
};

// Quoted-printable text with lines of at most 76 characters and CR LF soft
// breaks; every byte outside printable ASCII is encoded.
std::string EncodeQuotedPrintable(std::string_view bytes);
// Header text: as it stands when it is short printable ASCII, otherwise
// folded RFC 2047 encoded words.
std::string EncodeHeaderText(std::string_view utf8);
