#!/usr/bin/python3
"""Prints, as one JSON object, what Python's email package reads in a saved
message: the addresses with their display names, subject, mailer, preamble,
the parts with their decoded content, and the longest line on the wire."""
import json
import sys
from email import policy
from email.parser import BytesParser


def mailbox(header):
    if header is None:
        return None
    addresses = header.addresses
    return [[a.display_name, a.addr_spec] for a in addresses]


raw = open(sys.argv[1], 'rb').read()
msg = BytesParser(policy=policy.default).parsebytes(raw)
parts = []
if msg.is_multipart():
    for part in msg.iter_parts():
        parts.append({'type': part.get_content_type(),
                      'encoding': part.get('Content-Transfer-Encoding', ''),
                      'content': part.get_content()})
print(json.dumps({
    'from': mailbox(msg['From']),
    'to': mailbox(msg['To']),
    'subject': str(msg['Subject']),
    'xMailer': str(msg['X-Mailer']),
    'contentType': msg.get_content_type(),
    'preamble': msg.preamble,
    'parts': parts,
    'headers': list(msg.keys()),
    'defects': [type(d).__name__ for d in msg.defects],
    'longestLine': max(len(line) for line in raw.split(b'\r\n')),
    'bareLineFeeds': raw.replace(b'\r\n', b'').count(b'\n'),
}))
