#!/bin/sh
# Idle CPU of the desktop program beside the bare program (one frame, one
# web view on the same first page), in the background on a private Xvfb
# display with a window manager:
#   bench/idle_timing.sh [BUILD_DIR] [SECONDS] [ROUNDS]   (defaults: build 60 3)
# Both run at the same time on a 10,000-note store, with another window
# active; CPU time of each process and WebKit's helpers is read from /proc
# over SECONDS, ROUNDS times, and the ratio of the sums is printed.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-60}
rounds=${3:-3}
case $build in /*) ;; *) build="$PWD/$build" ;; esac
if [ -z "${QN_TIMING_INNER:-}" ]; then
  QN_TIMING_INNER=1 QN_XVFB_WM=1 exec "$here/scripts/with-xvfb.sh" "$0" "$build" "$seconds" "$rounds"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/qn-idle.XXXXXX")
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work"
export HOME="$work/home"
mkdir -p "$HOME"
python3 "$here/bench/gui/make_store.py" "$work/many" 10000
python3 - "$build" "$work" "$seconds" "$rounds" <<'PY'
import os, subprocess, sys, time
build, work, seconds, rounds = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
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

def started(args, name):
    events = work + "/events-" + name
    env = dict(os.environ, QUILLNOTE_EVENT_LOG=events)
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(600):
        if os.path.exists(events) and ("loaded" in open(events).read() or "ready" in open(events).read()):
            break
        time.sleep(0.1)
    return proc

store = work + "/many"
first = sorted(n for n in os.listdir(store + "/html") if n.endswith(".htm"))[-1]
program = started([build + "/quillnote", "--store", store], "program")
bare = started([build + "/bare_webview", store + "/html/" + first], "bare")
time.sleep(5)  # let the helpers settle
# The window manager gives the focus to a new window: both wait in the background.
other = subprocess.Popen(["xmessage", "another window"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(2)
totals = {"program": 0.0, "bare": 0.0}
elapsed = 0.0
for r in range(rounds):
    before = {"program": cpu(program.pid), "bare": cpu(bare.pid)}
    t0 = time.monotonic()
    time.sleep(seconds)
    took = time.monotonic() - t0
    used = {"program": cpu(program.pid) - before["program"], "bare": cpu(bare.pid) - before["bare"]}
    elapsed += took
    for k in totals:
        totals[k] += used[k]
    print("round %d: program %.2f s, bare %.2f s of CPU in %.0f s" % (r + 1, used["program"], used["bare"], took))
for k in totals:
    print("%s: %.3f %% of a core" % (k, 100 * totals[k] / elapsed))
print("idle ratio, program / bare: %.2f" % (totals["program"] / max(totals["bare"], 1.0 / tick)))
other.terminate(); other.wait()
for p in (program, bare):
    p.terminate()
    p.wait()
PY
