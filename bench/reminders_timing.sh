#!/bin/sh
# Whole-process timings of the scheduled reminder check and the purge, each
# beside `quillnote-cli info` (the load of the same store) in the same run,
# the commands taking turns.
#
#   bench/reminders_timing.sh [BUILD_DIR] [RUNS]     (defaults: build, 5)
#
# check = quillnote-cli --store DIR --now T alarms check
#         10,000 notes, each with a one-time reminder that fell due since the
#         last check: all 10,000 fire, their NoteIds are printed, alarms.db is
#         written once. The alarm file and the settings are put back before each run.
# purge = quillnote-cli --store DIR purge ID --yes
#         100,000 notes with their pages, 10,000 bin files named by the pages
#         and one that no page names; one deleted note is purged, every page is
#         read once for the bin files. The database and the bin file are put
#         back before each run.
# Medians in milliseconds, and each as a multiple of `info` on its store.
set -eu
BUILD=${1:-build}
RUNS=${2:-5}
CLI=$(cd "$(dirname "$0")/.." && pwd)/$BUILD/cli/quillnote-cli
[ -x "$CLI" ] || { echo "no $CLI: build first" >&2; exit 2; }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

exec python3 - "$CLI" "$TMP" "$RUNS" <<'PYEOF'
import os, shutil, statistics, subprocess, sys, time

cli, tmp, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
BASE = 1500000000

def u16(text):
    return b"\xff\xfe" + text.encode("utf-16-le")

def note_line(i, deleted=0):
    nid = BASE + i
    return "Note %d,%d.htm,100 ,%d  ,%d,%d,0  ,0  ,1  ,00-00-00-00-00,3 ,1 \r\n" % (i, nid, deleted, nid, nid)

def make_reminder_store(folder, n):
    os.makedirs(os.path.join(folder, "html"))
    with open(os.path.join(folder, "Quillnote.db"), "wb") as f:
        f.write(u16("".join(note_line(i) for i in range(n))))
    # One-time reminders an hour before "now", each handled before it.
    now = BASE + 10 * 86400
    alarms = "".join("%d,1 ,1 ,%d,0 ,0 ,0 ,0 ,%d,,\r\n" % (BASE + i, now - 3600, now - 7200) for i in range(n))
    with open(os.path.join(folder, "alarms.db"), "wb") as f:
        f.write(u16(alarms))
    with open(os.path.join(folder, "Quillnote.ini"), "wb") as f:
        f.write(u16("[reminders]\r\nlast_check=%d\r\n" % (now - 5400)))
    subprocess.run([cli, "--store", folder, "info"], check=True, stdout=subprocess.DEVNULL)
    return now

def make_purge_store(folder, n, bins):
    html = os.path.join(folder, "html")
    os.makedirs(os.path.join(html, "bin"))
    page = ('<html><body><p>Note %d</p><img src="file:///x/html/bin/%d_picture%%20%d.jpg"></body></html>')
    for i in range(n):
        with open(os.path.join(html, "%d.htm" % (BASE + i)), "wb") as f:
            f.write(u16(page % (i, BASE + i % bins, i % bins)))
    for b in range(bins):
        open(os.path.join(html, "bin", "%d_picture %d.jpg" % (BASE + b, b)), "wb").close()
    lines = "".join(note_line(i) for i in range(n)) + note_line(n, deleted=1)
    with open(os.path.join(folder, "Quillnote.db"), "wb") as f:
        f.write(u16(lines))
    subprocess.run([cli, "--store", folder, "info"], check=True, stdout=subprocess.DEVNULL)
    return BASE + n

def timed(argv, reset=None):
    if reset:
        reset()
    t = time.perf_counter()
    r = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    took = (time.perf_counter() - t) * 1000
    if r.returncode != 0:
        sys.exit("%s failed: %s" % (argv, r.stderr.decode()))
    return took, r.stdout

def save(folder, names):
    for name in names:
        shutil.copy2(os.path.join(folder, name), os.path.join(tmp, os.path.basename(folder) + "." + name.replace("/", "_")))
    def reset():
        for name in names:
            shutil.copy2(os.path.join(tmp, os.path.basename(folder) + "." + name.replace("/", "_")),
                         os.path.join(folder, name))
    return reset

def report(label, store, argv, reset, check_out=None):
    info, work = [], []
    for _ in range(runs):
        info.append(timed([cli, "--store", store, "info"])[0])
        took, out = timed(argv, reset)
        if check_out:
            check_out(out)
        work.append(took)
    mi, mw = statistics.median(info), statistics.median(work)
    print("%-34s info %8.1f ms   %s %8.1f ms   ratio %.2f" % (label, mi, argv[-1] if argv[-1] != "--yes" else "purge", mw, mw / mi))

store = os.path.join(tmp, "reminders")
now = make_reminder_store(store, 10000)
reset = save(store, ["alarms.db", "Quillnote.ini"])
def fired_all(out):
    if out.count(b"\n") != 10000:
        sys.exit("the check fired %d reminders, not 10000" % out.count(b"\n"))
report("check firing 10,000 reminders", store, [cli, "--store", store, "--now", str(now), "alarms", "check"], reset, fired_all)

store = os.path.join(tmp, "purge")
deleted = make_purge_store(store, 100000, 10000)
open(os.path.join(store, "html", "bin", "%d_unused.jpg" % BASE), "wb").close()
shutil.copy2(os.path.join(store, "Quillnote.db"), os.path.join(tmp, "purge.db"))
def reset_purge():
    shutil.copy2(os.path.join(tmp, "purge.db"), os.path.join(store, "Quillnote.db"))
    open(os.path.join(store, "html", "bin", "%d_unused.jpg" % BASE), "wb").close()
    open(os.path.join(store, "html", "%d.htm" % deleted), "wb").close()
report("purge at 100,000 notes", store, [cli, "--store", store, "purge", str(deleted), "--yes"], reset_purge)
PYEOF
