#!/bin/sh
# Whole-process timings of the desktop program on a private Xvfb display:
#   bench/gui_timing.sh [BUILD_DIR]        (default: build)
# 1. start to the first loaded note (the window "ready" for an empty store),
#    5 runs each, taken in turn, medians and the ratio to the one-note start;
# 2. switching tabs with 10,000 notes (gui_tab_switch_bench);
# 3. CPU time of the program and WebKit's helper processes over 60 idle seconds,
#    with the window active (the caret blinks in the note) and then with
#    another window active (as when the program waits in the background);
# 4. memory (PSS) of the program and its helpers: 10,000 notes against one note.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
case $build in /*) ;; *) build="$PWD/$build" ;; esac
if [ -z "${QN_TIMING_INNER:-}" ]; then
  QN_TIMING_INNER=1 QN_XVFB_WM=1 exec "$here/scripts/with-xvfb.sh" "$0" "$build"
fi
program=$build/quillnote
work=$(mktemp -d "${TMPDIR:-/tmp}/qn-timing.XXXXXX")
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work"
export HOME="$work/home"
mkdir -p "$HOME" "$work/empty"
python3 "$here/bench/gui/make_store.py" "$work/one" 1
python3 "$here/bench/gui/make_store.py" "$work/many" 10000

echo "== start to the first loaded note (seconds, 5 runs each, in turn) =="
python3 - "$program" "$work" <<'PY'
import os, statistics, subprocess, sys, time
program, work = sys.argv[1], sys.argv[2]
stores = {"empty": work + "/empty", "1 note": work + "/one", "10,000 notes": work + "/many"}
env = dict(os.environ, QUILLNOTE_EVENT_LOG=work + "/events", QUILLNOTE_QUIT_WHEN_READY="1")
times = {name: [] for name in stores}
for run in range(6):
    for name, store in stores.items():
        start = time.monotonic()
        subprocess.run([program, "--store", store], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        if run:  # the first round warms the caches
            times[name].append(time.monotonic() - start)
for name, values in times.items():
    print("%-14s median %.3f  min %.3f  max %.3f" % (name, statistics.median(values), min(values), max(values)))
print("ratio 10,000 notes / 1 note: %.2f" % (statistics.median(times["10,000 notes"]) / statistics.median(times["1 note"])))
print("ratio 10,000 notes / empty:  %.2f (the empty store loads no page)" %
      (statistics.median(times["10,000 notes"]) / statistics.median(times["empty"])))
PY

echo "== switching tabs with 10,000 notes =="
QN_BENCH_STORE="$work/many" "$build/gui_tab_switch_bench" 2>/dev/null | grep BM_

echo "== idle CPU over 60 seconds, and memory =="
python3 - "$program" "$work" <<'PY'
import os, subprocess, sys, time
program, work = sys.argv[1], sys.argv[2]
tick = os.sysconf("SC_CLK_TCK")

def tree(pid):
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        try:
            with open("/proc/%d/task/%d/children" % (p, p)) as f:
                todo += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return pids

def cpu(pid):
    total = 0
    for p in tree(pid):
        try:
            fields = open("/proc/%d/stat" % p).read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / tick

def pss(pid):
    total = 0
    for p in tree(pid):
        try:
            for line in open("/proc/%d/smaps_rollup" % p):
                if line.startswith("Pss:"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024

def started(store):
    events = work + "/events-" + os.path.basename(store)
    env = dict(os.environ, QUILLNOTE_EVENT_LOG=events)
    proc = subprocess.Popen([program, "--store", store], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(600):
        if os.path.exists(events) and ("loaded" in open(events).read() or "ready" in open(events).read()):
            break
        time.sleep(0.1)
    time.sleep(3)  # let the helpers settle
    return proc

def idle(proc, what):
    before, t0 = cpu(proc.pid), time.monotonic()
    time.sleep(60)
    used, elapsed = cpu(proc.pid) - before, time.monotonic() - t0
    print("idle CPU with 10,000 notes, %s: %.2f s in %.0f s = %.2f %% of a core" %
          (what, used, elapsed, 100 * used / elapsed))

proc = started(work + "/many")
memory_many = pss(proc.pid)
idle(proc, "window active")
# The window manager gives the focus to a new window.
other = subprocess.Popen(["xmessage", "another window"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(2)
idle(proc, "another window active")
other.terminate(); other.wait()
proc.terminate(); proc.wait()
proc = started(work + "/one")
memory_one = pss(proc.pid)
proc.terminate(); proc.wait()
print("memory (PSS, program and helpers): 1 note %.0f MB, 10,000 notes %.0f MB, difference %.1f MB" %
      (memory_one, memory_many, memory_many - memory_one))
PY
