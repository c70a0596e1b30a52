#!/usr/bin/env python3
"""Writes the Evernote export file the import benchmark reads: NOTES notes,
each with a few paragraphs, two tags, its own creation and update times and
one JPEG picture shown in its text, the pictures MB megabytes in all.

    make_enex.py OUT.enex NOTES MB

The pictures are real JPEGs (made once with ImageMagick's `convert`, which
the benchmark needs), each made distinct by a comment segment of its own, so
that every attachment has its own MD5 as in a real export.
"""
import base64
import hashlib
import os
import random
import subprocess
import sys
import tempfile


def base_pictures(size):
    """Twelve different JPEGs of about `size` bytes."""
    pictures = []
    with tempfile.TemporaryDirectory() as tmp:
        for i in range(12):
            # A fractal fills the picture with detail, as a photograph has.
            side = 200
            while True:
                path = os.path.join(tmp, 'p%d.jpg' % i)
                subprocess.run(['convert', '-seed', str(i + 1), '-size', '%dx%d' % (side * 4 // 3, side),
                                'plasma:fractal', '-strip', '-quality', '90', path], check=True)
                data = open(path, 'rb').read()
                if len(data) >= size or side > 4000:
                    break
                side = int(side * (size / len(data)) ** 0.5) + 8
            pictures.append(data)
    return pictures


def main():
    out, notes, mb = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    random.seed(11)
    pictures = base_pictures(int(mb * 1e6 / notes))
    words = 'milk bread meeting project idea call garden invoice holiday book train note list plan'.split()
    total = 0
    with open(out, 'w') as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<!DOCTYPE en-export SYSTEM "http://xml.evernote.com/pub/evernote-export3.dtd">\n'
                '<en-export export-date="20200101T000000Z" application="Evernote" version="Evernote Mac 7.0">\n')
        for i in range(notes):
            base = pictures[i % len(pictures)]
            # A comment segment right after the start of image: a valid JPEG with bytes of its own.
            comment = ('note %d' % i).encode()
            jpeg = base[:2] + b'\xff\xfe' + (len(comment) + 2).to_bytes(2, 'big') + comment + base[2:]
            total += len(jpeg)
            digest = hashlib.md5(jpeg).hexdigest()
            text = ''.join('<div>%s</div>' % ' '.join(random.choice(words) for _ in range(random.randint(10, 60)))
                           for _ in range(random.randint(1, 5)))
            created = 1300000000 + i * 3607
            stamp = lambda t: '%04d%02d%02dT%02d%02d%02dZ' % __import__('time').gmtime(t)[:6]
            b64 = base64.encodebytes(jpeg).decode()
            f.write('<note><title>Note %d %s</title><content><![CDATA[<?xml version="1.0" encoding="UTF-8"?>\n'
                    '<!DOCTYPE en-note SYSTEM "http://xml.evernote.com/pub/enml2.dtd">\n'
                    '<en-note>%s<div><en-media type="image/jpeg" hash="%s"/></div></en-note>]]></content>'
                    '<created>%s</created><updated>%s</updated><tag>%s</tag><tag>bench</tag>'
                    '<note-attributes><author>bench</author></note-attributes>'
                    '<resource><data encoding="base64">\n%s</data><mime>image/jpeg</mime><width>640</width>'
                    '<height>480</height><resource-attributes><file-name>photo%d.jpg</file-name>'
                    '</resource-attributes></resource></note>\n'
                    % (i, random.choice(words), text, digest, stamp(created), stamp(created + 600),
                       random.choice(words), b64, i))
        f.write('</en-export>\n')
    print('%d notes, %.0f MB of pictures, %.0f MB file' % (notes, total / 1e6, os.path.getsize(out) / 1e6))


if __name__ == '__main__':
    main()
