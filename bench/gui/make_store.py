#!/usr/bin/env python3
"""Writes a storage folder with N notes for the whole-process timings:
make_store.py DIR N. Every note gets a small page and its text companion;
the database lines follow the program's own layout (UTF-16LE, CR LF)."""
import os
import sys

folder, count = sys.argv[1], int(sys.argv[2])
html = os.path.join(folder, "html")
os.makedirs(os.path.join(html, "bin"), exist_ok=True)
base = 1600000000
page = ('<html><head><STYLE type=text/css>body{background: #ffffcc; color: #000000; '
        'font-family: "Verdana"; font-size: 10pt;}</STYLE></head><body><p>Note %d: some words to show.</p></body></html>')
lines = []
for i in range(count):
    note_id = base + i
    name = "%d.htm" % note_id
    with open(os.path.join(html, name), "wb") as f:
        f.write(b"\xff\xfe" + (page % i).encode("utf-16-le"))
    with open(os.path.join(html, "%d.txt" % note_id), "wb") as f:
        f.write(b"\xff\xfe" + ("Note %d: some words to show." % i).encode("utf-16-le"))
    title = "Note number %d" % i
    lines.append("%-40s,%-15s,%-4d,%-3d,%d,%d,%-3d,%-3d,%-3d,%02d-%02d-%02d-%02d-%02d,%-2d,%-2d\r\n"
                 % (title, name, 140, 0, note_id, note_id, 0, 0, 1, 0, 0, 0, 0, 0, 1 + i % 5, 0))
with open(os.path.join(folder, "Quillnote.db"), "wb") as f:
    f.write(b"\xff\xfe" + "".join(lines).encode("utf-16-le"))
