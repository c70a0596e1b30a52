#!/bin/sh
# Runs a command on a private Xvfb display: with-xvfb.sh COMMAND [ARG ...]
# The server chooses a free display number itself (-displayfd), so that
# several of these can start at the same moment (ctest -j). With
# QN_XVFB_WM=1 a window manager (openbox) runs on the display as well, and
# with QN_XVFB_PANEL=1 besides a panel with the window list (tint2).
set -eu
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARG ...]" >&2; exit 2; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/qn-xvfb.XXXXXX")
wm=""
panel=""
trap 'kill $panel $wm "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT INT TERM
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp -auth /dev/null 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
i=0
while [ ! -s "$dir/display" ]; do
  i=$((i + 1))
  if [ "$i" -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "with-xvfb: Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
DISPLAY=":$(head -n1 "$dir/display")"
export DISPLAY
export NO_AT_BRIDGE=1
if [ "${QN_XVFB_WM:-}" = 1 ]; then
  command -v openbox >/dev/null || { echo "with-xvfb: openbox is not installed" >&2; exit 1; }
  openbox --sm-disable >"$dir/wm.log" 2>&1 &
  wm=$!
  # Ready once it owns the screen's window-manager selection.
  i=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    i=$((i + 1))
    [ "$i" -gt 200 ] && { echo "with-xvfb: openbox did not start" >&2; cat "$dir/wm.log" >&2; exit 1; }
    sleep 0.05
  done
fi
if [ "${QN_XVFB_PANEL:-}" = 1 ]; then
  command -v tint2 >/dev/null || { echo "with-xvfb: tint2 is not installed" >&2; exit 1; }
  tint2 >"$dir/panel.log" 2>&1 &
  panel=$!
  i=0
  until xwininfo -root -tree 2>/dev/null | grep -q '"tint2"'; do
    i=$((i + 1))
    [ "$i" -gt 200 ] && { echo "with-xvfb: tint2 did not start" >&2; cat "$dir/panel.log" >&2; exit 1; }
    sleep 0.05
  done
fi
set +e
"$@"
status=$?
set -e
exit $status
