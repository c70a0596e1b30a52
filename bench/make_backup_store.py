#!/usr/bin/env python3
"""Writes the storage folder the backup benchmarks time: 10,000 notes with
their pages and text companions, and PICTURES pictures of 500 KB in the bin
folder, one for each of the first PICTURES notes.

    make_backup_store.py STORE PICTURES [--windows-pages]

With --windows-pages the pages carry the head the Windows program writes
(a charset meta and a style sheet), and the store a settings file and a
sound in wav/, as a store brought from Windows has; without it, the pages
are as this program writes them and the settings are left to the program.
The notes are the same from one run to the next (a fixed seed); the
pictures' bytes are random, so that they do not compress.
"""
import os
import random
import sys


def main():
    store, pictures = sys.argv[1], int(sys.argv[2])
    windows = '--windows-pages' in sys.argv[3:]
    random.seed(7)
    os.makedirs(os.path.join(store, 'html', 'bin'), exist_ok=True)
    os.makedirs(os.path.join(store, 'wav'), exist_ok=True)
    words = 'milk bread meeting project idea call garden invoice holiday book train note list plan'.split()
    head = ('<head><meta http-equiv="Content-Type" content="text/html; charset=windows-1252">'
            '<STYLE type=text/css>body{background: #ffffcc; color: #000000; font-family: "Verdana"; '
            'font-size: 10pt;}</STYLE></head>') if windows else '<head></head>'
    lines = []
    first = 1500000000
    for i in range(10000):
        nid = first + i * 61
        text = ' '.join(random.choice(words) for _ in range(random.randint(40, 400)))
        pic = '<img src="bin/%d_photo%03d.jpg">' % (first, i) if i < pictures else ''
        page = '<html>%s<BODY><p>%s</p>%s</BODY></html>' % (head, text, pic)
        with open(os.path.join(store, 'html', '%d.htm' % nid), 'wb') as f:
            f.write(b'\xff\xfe' + page.encode('utf-16-le'))
        with open(os.path.join(store, 'html', '%d.txt' % nid), 'wb') as f:
            f.write(b'\xff\xfe' + text.encode('utf-16-le'))
        title = ' '.join(random.choice(words) for _ in range(3))
        lines.append('%-40s,%-15s,%-4d,%-3d,%d,%d,%-3d,%-3d,%-3d,00-00-00-00-00,%-2d,%-2d\r\n'
                     % (title, '%d.htm' % nid, 140, 0, nid, nid + 5, 0, 0, 1, 3, 0))
    with open(os.path.join(store, 'Quillnote.db'), 'wb') as f:
        f.write(b'\xff\xfe' + ''.join(lines).encode('utf-16-le'))
    with open(os.path.join(store, 'alarms.db'), 'wb') as f:
        f.write(b'\xff\xfe')
    if windows:
        with open(os.path.join(store, 'Quillnote.ini'), 'w') as f:
            f.write('[options]\nfont_name=Verdana\n')
        with open(os.path.join(store, 'wav', 'alarm.wav'), 'wb') as f:
            f.write(b'RIFF' + os.urandom(200000))
    # A JPEG header, then data that does not compress.
    for i in range(pictures):
        with open(os.path.join(store, 'html', 'bin', '%d_photo%03d.jpg' % (first, i)), 'wb') as f:
            f.write(b'\xff\xd8\xff\xe0\x00\x10JFIF\x00' + os.urandom(500 * 1024 - 11))


if __name__ == '__main__':
    main()
