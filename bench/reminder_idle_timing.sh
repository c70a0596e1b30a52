#!/bin/sh
# Idle CPU of the desktop program while fired reminders wait to be seen (the
# tray icon blinks twice a second, the check runs every second), beside the
# same store without reminders, on a private Xvfb display:
#   bench/reminder_idle_timing.sh [BUILD_DIR] [SECONDS]   (default: build, 60)
# Each store has 100 notes; the reminder store adds 1,000 reminders, two of
# which came due while the program was not running (so they ring at start).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-60}
case $build in /*) ;; *) build="$PWD/$build" ;; esac
if [ -z "${QN_TIMING_INNER:-}" ]; then
  QN_TIMING_INNER=1 QN_XVFB_WM=1 exec "$here/scripts/with-xvfb.sh" "$0" "$build" "$seconds"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/qn-reminder-timing.XXXXXX")
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work"
export HOME="$work/home"
mkdir -p "$HOME"
python3 "$here/bench/gui/make_store.py" "$work/plain" 100
python3 "$here/bench/gui/make_store.py" "$work/reminders" 100
python3 - "$work/reminders" <<'PY'
import sys, time
folder = sys.argv[1]
now = int(time.time())
lines = []
for i in range(1000):
    note = 1600000000 + (i % 100)
    if i < 100 and i % 50 == 0:
        # Due an hour ago, not yet handled: rings at the first check, popup only.
        lines.append("%d,1 ,1 ,%d,0 ,0 ,0 ,0 ,%d,,alarm.wav" % (note, now - 3600, now - 7200))
    elif i < 100:
        lines.append("%d,2 ,1 ,0,0 ,%-2d,%-2d,%-2d,%d,,alarm.wav" % (note, i % 24, i % 60, 1 + i % 127, now))
# The alarm list holds one reminder per note: the other 900 go to notes that do not exist.
for i in range(100, 1000):
    lines.append("%d,1 ,1 ,%d,0 ,0 ,0 ,0 ,%d,,alarm.wav" % (1700000000 + i, now + 86400 + i, now))
data = "\ufeff" + "".join(line + "\r\n" for line in lines)
open(folder + "/alarms.db", "wb").write(data.encode("utf-16-le"))
PY

python3 - "$build/quillnote" "$work" "$seconds" <<'PY'
import os, subprocess, sys, time
program, work, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3])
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

def cpu(pids):
    total = 0
    for p in pids:
        try:
            fields = open("/proc/%d/stat" % p).read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / tick

def started(name):
    events = work + "/events-" + name
    env = dict(os.environ, QUILLNOTE_EVENT_LOG=events)
    proc = subprocess.Popen([program, "--store", work + "/" + name], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(600):
        if os.path.exists(events) and ("loaded" in open(events).read() or "ready" in open(events).read()):
            break
        time.sleep(0.1)
    time.sleep(12)  # the reminders ring, their popups rise and fall again, the helpers settle
    return proc, events

def idle(proc, name, what):
    pids = tree(proc.pid)
    before, own_before, t0 = cpu(pids), cpu([proc.pid]), time.monotonic()
    time.sleep(seconds)
    used, own, elapsed = cpu(pids) - before, cpu([proc.pid]) - own_before, time.monotonic() - t0
    print("%-10s %-22s idle CPU over %.0f s: program and helpers %.2f %%, program alone %.2f %% of a core"
          % (name, what, elapsed, 100 * used / elapsed, 100 * own / elapsed))
    return 100 * used / elapsed

results = {}
for name in ("plain", "reminders"):
    proc, events = started(name)
    print("%-10s reminders rung at start: %d" % (name, open(events).read().count("reminder ")))
    active = idle(proc, name, "window active")
    # The window manager gives the focus to a new window: the program waits in the background.
    other = subprocess.Popen(["xmessage", "another window"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(2)
    background = idle(proc, name, "another window active")
    other.terminate(); other.wait()
    results[name] = (active, background)
    proc.terminate(); proc.wait()
for i, what in enumerate(("window active", "another window active")):
    print("ratio reminders waiting / no reminders, %s: %.2f" % (what, results["reminders"][i] / max(results["plain"][i], 1e-9)))
PY
