#!/bin/sh
# Saves a picture of the Quillnote window: screenshot.sh STORE OUT.png
# Starts build/quillnote on the storage folder STORE (empty: the usual one)
# on a private Xvfb display, waits until the first note has loaded (or the
# window is ready when there is no note), and writes OUT.png. With
# QN_SCREENSHOT_ROOT=1 the picture is of the whole screen (a panel with the
# window list included, when with-xvfb.sh started one).
set -eu
[ $# -eq 2 ] || { echo "usage: $0 STORE OUT.png" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
store=$1
out=$2
program=${QUILLNOTE_PROGRAM:-$here/build/quillnote}
[ -x "$program" ] || { echo "screenshot: $program is not built" >&2; exit 1; }
case $out in /*) ;; *) out="$PWD/$out" ;; esac

if [ -z "${QN_SCREENSHOT_INNER:-}" ]; then
  QN_SCREENSHOT_INNER=1 exec "$here/scripts/with-xvfb.sh" "$0" "$store" "$out"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qn-shot.XXXXXX")
chmod 700 "$work"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT INT TERM
# A runtime folder of its own: a copy already running elsewhere is left alone.
export XDG_RUNTIME_DIR="$work"
export QUILLNOTE_EVENT_LOG="$work/events"
if [ -n "$store" ]; then
  "$program" --store "$store" >"$work/log" 2>&1 &
else
  "$program" >"$work/log" 2>&1 &
fi
pid=$!
i=0
until grep -qE '^(loaded|ready)' "$QUILLNOTE_EVENT_LOG" 2>/dev/null; do
  i=$((i + 1))
  if [ "$i" -gt 600 ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "screenshot: Quillnote did not come up" >&2
    cat "$work/log" >&2
    exit 1
  fi
  sleep 0.1
done
sleep 1.5
# The main window by its title ("Quillnote"), not GTK's helper windows of the same class.
window=$(xwininfo -root -tree | awk '$2 == "\"Quillnote\":" {print $1; exit}')
if [ -n "$window" ] && [ "${QN_SCREENSHOT_ROOT:-}" = 1 ]; then
  # What the window list shows the window by.
  if xprop -id "$window" _NET_WM_ICON | grep -q -m1 'Icon ('; then
    echo "window icon: present"
  else
    echo "screenshot: the window has no icon" >&2
    exit 1
  fi
fi
if [ -n "$window" ] && [ "${QN_SCREENSHOT_ROOT:-}" != 1 ]; then
  import -window "$window" "$out"
else
  import -window root "$out"
fi
echo "$out"
