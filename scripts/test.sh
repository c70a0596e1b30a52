#!/bin/sh
# Builds Quillnote and runs every test: the normal build with the desktop
# program and its tests, then the core, CLI and tests again with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitizer-build.sh,
# which also links the fuzz targets; it builds while the normal tests run),
# then each fuzz target for 20 seconds (scripts/fuzz.sh), then the Debian
# package: built, validated, installed with apt-get and started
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

status=0
# The sanitizer tree builds at a low priority while the normal build's tests
# run: once the core tests are done the window tests run one at a time and
# leave a core mostly idle, which the build takes without slowing them.
nice -n 15 scripts/sanitizer-build.sh >build/sanitizer-build.log 2>&1 &
sanitizer_build=$!
echo "== normal build =="
ctest --test-dir build --output-on-failure -j "$JOBS" || status=1
echo "== sanitizer build =="
if wait "$sanitizer_build"; then
  tail -n 1 build/sanitizer-build.log
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$JOBS" || status=1
else
  cat build/sanitizer-build.log
  echo "the sanitizer build failed"
  status=1
fi
echo "== fuzzing =="
scripts/fuzz.sh 20 || status=1
echo "== package =="
scripts/package-check.sh || status=1
exit $status
