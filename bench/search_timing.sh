#!/bin/sh
# Whole-process timings of `quillnote-cli search WORD` over a store of 10,000
# notes with 4 KB text companions, each beside `rg -l -i WORD` over the same
# companion files in the same run, the commands taking turns.
#
#   bench/search_timing.sh [BUILD_DIR] [RUNS]     (defaults: build, 15)
#
# Words: "zeppelin" (in the text of one note in a hundred), "nowhere" (in no
# note: every file is read to its end by both), "crème" (in nearly every
# note: ripgrep stops at the first match in each file).
# "zeppelin 1cpu": both pinned to one processor (taskset -c 0), to show what
# reading in parallel gives each of them.
# load = quillnote-cli --store DIR info: the part of each search that is the
# store's Load (the ".sav" copies flushed to disk, settings, the database).
# Medians in milliseconds, and quillnote-cli's as a multiple of ripgrep's.
set -eu
BUILD=${1:-build}
RUNS=${2:-15}
HERE=$(cd "$(dirname "$0")/.." && pwd)
CLI=$HERE/$BUILD/cli/quillnote-cli
[ -x "$CLI" ] || { echo "no $CLI: build first" >&2; exit 2; }
command -v rg >/dev/null || { echo "ripgrep is missing: apt-get install ripgrep" >&2; exit 2; }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
python3 "$HERE/bench/gui/make_store.py" "$TMP/store" 10000 4096

exec python3 - "$CLI" "$TMP/store" "$RUNS" <<'EOF'
import os, statistics, subprocess, sys, time

cli, store, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
html = os.path.join(store, "html")

def run(argv):
    start = time.perf_counter()
    p = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, cwd=store)
    return (time.perf_counter() - start) * 1000.0, p

def qn(word):
    return [cli, "--store", store, "search", word]

def rg(word):
    return ["rg", "-l", "-i", "-g", "*.txt", word, html]

words = ["zeppelin", "nowhere", "crème"]
commands = {"load": [cli, "--store", store, "info"]}
for w in words:
    commands["qn " + w] = qn(w)
    commands["rg " + w] = rg(w)
commands["qn zeppelin 1cpu"] = ["taskset", "-c", "0"] + qn("zeppelin")
commands["rg zeppelin 1cpu"] = ["taskset", "-c", "0"] + rg("zeppelin")

# Warm-up (the page cache, the first load writes the settings' defaults), and
# a check that both find the same number of notes.
for name, argv in commands.items():
    _, p = run(argv)
    if name != "load":
        print("%-18s %5d notes" % (name, len(p.stdout.splitlines())))
times = {name: [] for name in commands}
for _ in range(runs):
    for name, argv in commands.items():
        times[name].append(run(argv)[0])
med = {name: statistics.median(t) for name, t in times.items()}
print("%d runs each, cores: %d" % (runs, os.cpu_count()))
print("%-14s %12s %12s %8s" % ("word", "quillnote ms", "ripgrep ms", "ratio"))
for w in words + ["zeppelin 1cpu"]:
    print("%-14s %12.1f %12.1f %8.2f" % (w, med["qn " + w], med["rg " + w], med["qn " + w] / med["rg " + w]))
print("%-14s %12.1f" % ("load", med["load"]))
EOF
