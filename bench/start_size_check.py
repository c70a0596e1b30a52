#!/usr/bin/env python3
"""Starts the window many times on a store whose settings say 1000 x 650 and
counts the starts that came up at that size, as a user sees it.

Run under a display with a window manager, for example:
  QN_XVFB_WM=1 scripts/with-xvfb.sh bench/start_size_check.py build 50 --load

--load keeps both cores busy meanwhile (a loaded desktop is where the window
manager's first placement comes late). Each start gets a fresh copy of the
store, waits for the first note, lets the window settle for a second and a
half, reads the window's size from the X server, ends the program with
SIGTERM and reads the size it saved. Prints one line per start and the count.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 1000, 650


def set_ini(path, values):
    raw = open(path, "rb").read()
    utf16 = raw.startswith(b"\xff\xfe")
    text = raw.decode("utf-16") if utf16 else raw.decode("utf-8")
    lines = text.splitlines()
    section = None
    seen = set()
    out = []
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            section = stripped[1:-1]
        elif "=" in line and (section, line.split("=", 1)[0]) in values:
            key = line.split("=", 1)[0]
            line = "%s=%s" % (key, values[(section, key)])
            seen.add((section, key))
        out.append(line)
    missing = set(values) - seen
    if missing:
        raise SystemExit("settings without %s" % sorted(missing))
    text = "\r\n".join(out) + "\r\n"
    open(path, "wb").write(text.encode("utf-16") if utf16 else text.encode("utf-8"))


def get_ini(path, section, key):
    raw = open(path, "rb").read()
    text = raw.decode("utf-16") if raw.startswith(b"\xff\xfe") else raw.decode("utf-8")
    current = None
    for line in text.splitlines():
        s = line.strip()
        if s.startswith("[") and s.endswith("]"):
            current = s[1:-1]
        elif current == section and s.startswith(key + "="):
            return s.split("=", 1)[1]
    return None


def wait_for(path, prefix, timeout):
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(path):
            for line in open(path, errors="replace"):
                if line.startswith(prefix):
                    return True
        time.sleep(0.05)
    return False


def window_size(pid):
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "Quillnote"],
                         capture_output=True, text=True).stdout.split()
    best = None
    for wid in ids:
        info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
        w = h = None
        for line in info.splitlines():
            line = line.strip()
            if line.startswith("Width:"):
                w = int(line.split()[1])
            elif line.startswith("Height:"):
                h = int(line.split()[1])
        if w and h and (best is None or w * h > best[0] * best[1]):
            best = (w, h)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("starts", type=int)
    parser.add_argument("--load", action="store_true")
    args = parser.parse_args()
    program = os.path.join(args.build, "quillnote")
    cli = os.path.join(args.build, "cli", "quillnote-cli")
    work = tempfile.mkdtemp(prefix="qn-size-")
    template = os.path.join(work, "template")
    env = dict(os.environ, QUILLNOTE_QUIT_WHEN_READY="1", XDG_CONFIG_HOME=os.path.join(work, "config"),
               QUILLNOTE_EVENT_LOG=os.path.join(work, "first-events"))
    subprocess.run([cli, "--store", template, "new", "--title", "Sized"], check=True, capture_output=True, env=env)
    subprocess.run([program, "--store", template], check=True, env=env, timeout=120,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    set_ini(os.path.join(template, "Quillnote.ini"),
            {("startup", "width"): WIDTH, ("startup", "height"): HEIGHT, ("startup", "pos_x"): 60,
             ("startup", "pos_y"): 40, ("options", "show_tip_of_day"): 0})
    load = []
    if args.load:
        load = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(2)]
    good = 0
    try:
        for i in range(args.starts):
            store = os.path.join(work, "store%d" % i)
            shutil.copytree(template, store)
            events = os.path.join(work, "events%d" % i)
            run_env = dict(os.environ, QUILLNOTE_EVENT_LOG=events, XDG_CONFIG_HOME=os.path.join(work, "config"))
            proc = subprocess.Popen([program, "--store", store], env=run_env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            ok = wait_for(events, "loaded", 60)
            time.sleep(1.5)
            size = None
            for _ in range(20 if ok else 0):
                size = window_size(proc.pid)
                if size:
                    break
                time.sleep(0.25)
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(30)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            saved = (get_ini(os.path.join(store, "Quillnote.ini"), "startup", "width"),
                     get_ini(os.path.join(store, "Quillnote.ini"), "startup", "height"))
            # The X window is the frame without the window manager's border.
            at_size = size is not None and abs(size[0] - WIDTH) <= 40 and abs(size[1] - HEIGHT) <= 80 and \
                saved == (str(WIDTH), str(HEIGHT))
            good += 1 if at_size else 0
            print("start %2d: window %s, saved %sx%s%s" % (i + 1, "%dx%d" % size if size else "not found",
                                                         saved[0], saved[1], "" if at_size else "  <- wrong"))
            sys.stdout.flush()
            shutil.rmtree(store, ignore_errors=True)
    finally:
        for p in load:
            p.kill()
        shutil.rmtree(work, ignore_errors=True)
    print("%d of %d starts came up at the stored size%s" % (good, args.starts, " (both cores loaded)" if args.load else ""))
    return 0 if good == args.starts else 1


if __name__ == "__main__":
    sys.exit(main())
