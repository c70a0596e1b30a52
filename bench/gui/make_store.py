#!/usr/bin/env python3
"""Writes a storage folder with N notes for the whole-process timings:
make_store.py DIR N [TEXT_BYTES]. Every note gets a small page and its text
companion; the database lines follow the program's own layout (UTF-16LE,
CR LF). With TEXT_BYTES each companion holds about that many bytes of
words (some accented, Greek and Cyrillic), and every hundredth note also
holds "Zeppelin" once, somewhere in it."""
import os
import random
import sys

folder, count = sys.argv[1], int(sys.argv[2])
text_bytes = int(sys.argv[3]) if len(sys.argv) > 3 else 0
html = os.path.join(folder, "html")
os.makedirs(os.path.join(html, "bin"), exist_ok=True)
base = 1600000000
page = ('<html><head><STYLE type=text/css>body{background: #ffffcc; color: #000000; '
        'font-family: "Verdana"; font-size: 10pt;}</STYLE></head><body><p>Note %d: some words to show.</p></body></html>')
vocabulary = ("the of and to in is that for it as with was on be at by this had not are but from or have "
              "an they which one you were her all she there would their we him been has when who will more "
              "no if out so said what up its about into than them can only other new some could time these "
              "meeting garden invoice travel recipe budget kitchen holiday project report library window "
              "crème brûlée café naïve façade Ελλάδα θάλασσα Москва проект заметка").split()
rng = random.Random(7)


def text_of(i):
    if not text_bytes:
        return "Note %d: some words to show." % i
    words, size = [], 2
    while size < text_bytes:
        word = rng.choice(vocabulary)
        words.append(word)
        size += 2 * (len(word) + 1)
    if i % 100 == 0:
        words[rng.randrange(len(words))] = "Zeppelin"
    lines = [" ".join(words[k:k + 12]) for k in range(0, len(words), 12)]
    return "\r\n".join(lines)


lines = []
for i in range(count):
    note_id = base + i
    name = "%d.htm" % note_id
    with open(os.path.join(html, name), "wb") as f:
        f.write(b"\xff\xfe" + (page % i).encode("utf-16-le"))
    with open(os.path.join(html, "%d.txt" % note_id), "wb") as f:
        f.write(b"\xff\xfe" + text_of(i).encode("utf-16-le"))
    title = "Note number %d" % i
    lines.append("%-40s,%-15s,%-4d,%-3d,%d,%d,%-3d,%-3d,%-3d,%02d-%02d-%02d-%02d-%02d,%-2d,%-2d\r\n"
                 % (title, name, 140, 0, note_id, note_id, 0, 0, 1, 0, 0, 0, 0, 0, 1 + i % 5, 0))
with open(os.path.join(folder, "Quillnote.db"), "wb") as f:
    f.write(b"\xff\xfe" + "".join(lines).encode("utf-16-le"))
