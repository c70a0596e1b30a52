#!/bin/sh
# Whole-process timings of quillnote-cli taking in a synchronising tool's
# conflict copy of a 100,000-note database that differs from the store's in
# 1,000 notes (500 changed later on the other machine, 500 made there),
# beside `quillnote-cli info` on the same store, and `info` beside
# `iconv -f UTF-16LE -t UTF-8` over the database, each pair in the same run,
# the commands taking turns; then the same on one core (taskset -c 0).
#
#   bench/merge_timing.sh [BUILD_DIR] [RUNS]     (defaults: build, 9)
#
# merge = quillnote-cli --store DIR merge on a fresh copy of the store with
#         its conflict copy beside it (the lock, the copies of the last
#         start, both databases read, merged, the database written, the copy
#         moved into conflicts/)
# info  = quillnote-cli --store DIR info on the same store (reads it, writes nothing)
# Medians in milliseconds and the ratios of the medians.
set -eu
BUILD=${1:-build}
RUNS=${2:-9}
CLI=$(cd "$(dirname "$0")/.." && pwd)/$BUILD/cli/quillnote-cli
[ -x "$CLI" ] || { echo "no $CLI: build first" >&2; exit 2; }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

exec python3 - "$CLI" "$TMP" "$RUNS" <<'EOF'
import os, random, shutil, statistics, subprocess, sys, time

cli, tmp, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
NOTES, CHANGED, MADE = 100000, 500, 500

def units16(s):
    return len(s.encode("utf-16-le")) // 2

def left(s, width):
    return s + " " * max(0, width - units16(s))

def line(title, note_id, modified, tags, priority):
    return "%s,%s,%s,%s,%d,%d,%s,%s,%s,%s,%s,%s\r\n" % (
        left(title, 40), left("%d.htm" % note_id, 15), left("140", 4), left("0", 3), note_id, modified,
        left("0", 3), left("0", 3), left("1", 3), "-".join("%02d" % t for t in (tags + [0] * 5)[:5]),
        left(str(priority), 2), left("0", 2))

def write_db(path, lines):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + "".join(lines).encode("utf-16-le"))

rng = random.Random(42)
words = ["Shopping list", "Crème brûlée", "日本語のノート", "Meeting notes", "Ideas \U0001F600", "Reading",
         "Travel plans", "Проект", "Recipes", "Todo"]
notes = []
for i in range(NOTES):
    note_id = 1200000000 + i * 37
    notes.append((words[rng.randrange(10)] + " %d" % i, note_id, note_id + rng.randrange(1000000),
                  [1 + rng.randrange(20) for _ in range(rng.randrange(4))], 1 + rng.randrange(5)))
template = os.path.join(tmp, "template")
os.makedirs(os.path.join(template, "html", "bin"))
os.makedirs(os.path.join(template, "wav"))
write_db(os.path.join(template, "Quillnote.db"), [line(*n) for n in notes])
ini = "[tags]\r\ntag_count=20\r\n" + "".join("tag_%03d=Tag %d,%d\r\n" % (i, i + 1, i + 1) for i in range(20))
with open(os.path.join(template, "Quillnote.ini"), "wb") as f:
    f.write(b"\xff\xfe" + ini.encode("utf-16-le"))
other = list(notes)
for k in rng.sample(range(NOTES), CHANGED):
    t, note_id, modified, tags, prio = other[k]
    other[k] = (t + " (changed there)", note_id, modified + 5000000, tags, prio)
made = [("Made there %d" % i, 1700000000 + i, 1700000000 + i, [], 3) for i in range(MADE)]
write_db(os.path.join(template, "Quillnote.sync-conflict-20240105-101112-BBBBBBB.db"),
         [line(*n) for n in made + other])

def fresh():
    store = os.path.join(tmp, "store")
    shutil.rmtree(store, ignore_errors=True)
    shutil.copytree(template, store)
    return store

def timed(argv, pin):
    if pin:
        argv = ["taskset", "-c", "0"] + argv
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000.0

def check_merge(store):
    out = subprocess.run([cli, "--store", store, "info", "--json"], capture_output=True, text=True,
                         check=True).stdout
    assert '"totalCount":%d' % (NOTES + MADE) in out, out

for pin in (False, True):
    label = "one core" if pin else "two cores"
    times = {"iconv": [], "info": [], "merge": []}
    for r in range(runs + 1):
        store = fresh()
        db = os.path.join(store, "Quillnote.db")
        t = {"iconv": timed(["iconv", "-f", "UTF-16LE", "-t", "UTF-8", db], pin),
             "info": timed([cli, "--store", store, "info"], pin),
             "merge": timed([cli, "--store", store, "merge"], pin)}
        check_merge(store)
        if r == 0:
            continue  # warm-up round
        for k, v in t.items():
            times[k].append(v)
    med = {k: statistics.median(v) for k, v in times.items()}
    print("%s: median ms  iconv %.1f  info %.1f  merge %.1f" % (label, med["iconv"], med["info"], med["merge"]))
    print("%s: info x iconv %.2f   merge x info %.2f" % (label, med["info"] / med["iconv"],
                                                         med["merge"] / med["info"]))
print("database %.1f MB, %d notes; the copy differs in %d" % (
    os.path.getsize(os.path.join(template, "Quillnote.db")) / 1e6, NOTES, CHANGED + MADE))
EOF
