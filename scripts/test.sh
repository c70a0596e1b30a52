#!/bin/sh
# Builds Quillnote and runs every test: the normal build with the desktop
# program, then the core, CLI and tests again with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/sanitizer-build.sh, which also links the
# fuzz targets), then each fuzz target for 20 seconds (scripts/fuzz.sh), then
# the Debian package: built, validated, installed with apt-get and started
# (scripts/package-check.sh).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
JOBS=$(nproc)

# shellcheck source=scripts/ccache-env.sh
. scripts/ccache-env.sh

# shellcheck disable=SC2086
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLNOTE_WERROR=ON $LAUNCHER
cmake --build build -j "$JOBS"

scripts/sanitizer-build.sh

status=0
echo "== sanitizer build =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$JOBS" || status=1
echo "== normal build =="
ctest --test-dir build --output-on-failure -j "$JOBS" || status=1
echo "== fuzzing =="
scripts/fuzz.sh 20 || status=1
echo "== package =="
scripts/package-check.sh || status=1
exit $status
