#!/bin/sh
# Runs a command on a private Xvfb display: with-xvfb.sh COMMAND [ARG ...]
# The server chooses a free display number itself (-displayfd), so that
# several of these can start at the same moment (ctest -j).
set -eu
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARG ...]" >&2; exit 2; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/qn-xvfb.XXXXXX")
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT INT TERM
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
set +e
"$@"
status=$?
set -e
exit $status
