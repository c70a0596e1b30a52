#!/bin/sh
# Whole-process timings of quillnote-cli loading and rewriting a note database
# of 10,000 and 100,000 notes, each beside `iconv -f UTF-16LE -t UTF-8` of the
# same database file in the same run, the commands taking turns.
#
#   bench/store_timing.sh [BUILD_DIR] [RUNS]     (defaults: build, 7)
#
# load  = quillnote-cli --store DIR info          (Load, reading only: settings, database)
# list  = quillnote-cli --store DIR list --json   (Load, then every note as JSON)
# new   = quillnote-cli --store DIR new           (the lock, Load with the .sav copies, a note file, WriteDatabase)
# write = new - load, the cost of one WriteDatabase
# load-thp = load with glibc's heap on transparent huge pages
#            (GLIBC_TUNABLES=glibc.malloc.hugetlb=1): how much of "load" is the
#            kernel handing out fresh 4 KB pages for the note records
# Then the same 100,000 notes, each with a weekday reminder in alarms.db (one
# to seven weekdays, any hour and minute, handled a week ago):
# load     = quillnote-cli --store DIR info      (also reads alarms.db and
#            schedules every reminder), beside iconv over Quillnote.db and
#            alarms.db together in one process
# Medians in milliseconds, and each as a multiple of iconv's median. The
# commands run in TZ=Europe/Berlin unless TZ is set, so that the due times are
# worked out in a zone with daylight saving time.
set -eu
BUILD=${1:-build}
RUNS=${2:-7}
CLI=$(cd "$(dirname "$0")/.." && pwd)/$BUILD/cli/quillnote-cli
[ -x "$CLI" ] || { echo "no $CLI: build first" >&2; exit 2; }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
TZ=${TZ:-Europe/Berlin}
export TZ

exec python3 - "$CLI" "$TMP" "$RUNS" <<'EOF'
import os, random, statistics, subprocess, sys, time

cli, tmp, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def units16(s):
    return len(s.encode("utf-16-le")) // 2

def left(s, width):
    return s + " " * max(0, width - units16(s))

def make_store(folder, notes):
    os.makedirs(folder)
    rng = random.Random(42)
    words = ["Shopping list", "Crème brûlée", "日本語のノート", "Meeting notes", "Ideas \U0001F600",
             "Reading", "Travel plans", "Проект", "Recipes", "Todo"]
    lines = []
    for i in range(notes):
        note_id = 1200000000 + rng.randrange(400000000)
        tags = [1 + rng.randrange(20) for _ in range(rng.randrange(4))] + [0] * 5
        lines.append("%s,%s,%s,%s,%d,%d,%s,%s,%s,%s,%s,%s\r\n" % (
            left("%s %d" % (words[rng.randrange(10)], i), 40), left("%d.htm" % note_id, 15),
            left(str(100 + rng.randrange(300)), 4), left(str(int(rng.randrange(20) == 0)), 3),
            note_id, note_id + rng.randrange(1000000), left("0", 3), left("0", 3),
            left(str(rng.randrange(2)), 3), "-".join("%02d" % t for t in tags[:5]),
            left(str(1 + rng.randrange(5)), 2), left(str(int(rng.randrange(10) == 0)), 2)))
    with open(os.path.join(folder, "Quillnote.db"), "wb") as f:
        f.write(b"\xff\xfe" + "".join(lines).encode("utf-16-le"))
    ini = "[tags]\r\ntag_count=20\r\n" + "".join("tag_%03d=Tag %d,%d\r\n" % (i, i + 1, i + 1) for i in range(20))
    with open(os.path.join(folder, "Quillnote.ini"), "wb") as f:
        f.write(b"\xff\xfe" + ini.encode("utf-16-le"))

def make_alarms(folder):
    # A weekday reminder for every note of the database, in its order.
    rng = random.Random(7)
    text = open(os.path.join(folder, "Quillnote.db"), "rb").read()[2:].decode("utf-16-le")
    handled = int(time.time()) - 7 * 86400
    lines = []
    for line in text.split("\r\n"):
        if not line:
            continue
        note_id = int(line.split(",")[4])
        email = "someone@example.org" if rng.randrange(4) == 0 else ""
        lines.append("%d,2 ,%-2d,0,0 ,%-2d,%-2d,%-2d,%d,%s,%s\r\n" % (
            note_id, 1 + rng.randrange(7), rng.randrange(24), rng.randrange(60), 1 + rng.randrange(127),
            handled + rng.randrange(86400), email, "ding.wav" if rng.randrange(2) else ""))
    with open(os.path.join(folder, "alarms.db"), "wb") as f:
        f.write(b"\xff\xfe" + "".join(lines).encode("utf-16-le"))

def timed(argv):
    env = None
    if argv[0] == "THP":
        argv = argv[1:]
        env = dict(os.environ, GLIBC_TUNABLES="glibc.malloc.hugetlb=1")
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, env=env)
    return (time.perf_counter() - start) * 1000.0

def medians(commands):
    """Each command's median over the runs, the commands taking turns after
    one warm-up round (caches, and the first load writes the defaults)."""
    for make in commands.values():
        timed(make())
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, make in commands.items():
            times[name].append(timed(make()))
    return {name: statistics.median(t) for name, t in times.items()}

print("%-7s %-8s %10s %8s" % ("notes", "what", "median ms", "x iconv"))
for notes in (10000, 100000):
    folder = os.path.join(tmp, "store%d" % notes)
    make_store(folder, notes)
    db = os.path.join(folder, "Quillnote.db")
    now = [1700000000]
    def new_note():
        now[0] += 1
        return [cli, "--store", folder, "--now", str(now[0]), "new"]
    commands = {
        "iconv": lambda: ["iconv", "-f", "UTF-16LE", "-t", "UTF-8", db],
        "load": lambda: [cli, "--store", folder, "info"],
        "list": lambda: [cli, "--store", folder, "list", "--json"],
        "new": new_note,
        "load-thp": lambda: ["THP", cli, "--store", folder, "info"],
    }
    med = medians(commands)
    med["write"] = max(med["new"] - med["load"], 0.0)
    for name in ("iconv", "load", "list", "new", "write", "load-thp"):
        print("%-7d %-8s %10.1f %8.2f" % (notes, name, med[name], med[name] / med["iconv"]))
    print("%-7d size     %7.1f MB" % (notes, os.path.getsize(db) / 1e6))
    if notes == 100000:
        without_reminders = med["load"] / med["iconv"]

# The 100,000 notes again, now each with a weekday reminder.
folder = os.path.join(tmp, "store100000")
make_alarms(folder)
db, alarms = os.path.join(folder, "Quillnote.db"), os.path.join(folder, "alarms.db")
commands = {
    "iconv": lambda: ["iconv", "-f", "UTF-16LE", "-t", "UTF-8", db, alarms],
    "load": lambda: [cli, "--store", folder, "info"],
}
med = medians(commands)
for name in ("iconv", "load"):
    print("%-7s %-8s %10.1f %8.2f" % ("100000r", name, med[name], med[name] / med["iconv"]))
print("%-7s size     %7.1f MB alarms.db" % ("100000r", os.path.getsize(alarms) / 1e6))
print()
print("info at 100,000 notes, x iconv: %.2f with a weekday reminder on every note (iconv over both files), "
      "%.2f without reminders" % (med["load"] / med["iconv"], without_reminders))
EOF
