#!/bin/sh
# Builds Quillnote and starts it on the default storage folder; without a
# display it runs it under Xvfb and saves a screenshot (scripts/screenshot.sh).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
if [ -x build/quillnote ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/quillnote "$@"
  fi
  out="${TMPDIR:-/tmp}/quillnote-screenshot.png"
  scripts/screenshot.sh "" "$out"
  echo "No display: started Quillnote under Xvfb; screenshot saved to $out"
  exit 0
fi
build/cli/quillnote-cli info
build/cli/quillnote-cli list
