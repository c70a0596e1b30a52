#!/bin/sh
# Configures and builds the sanitizer tree build-asan/: the core, the CLI and
# the tests with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# the libFuzzer targets over the same core (scripts/fuzz.sh runs them).
# Arguments go to `cmake --build` (e.g. --target fuzz_Database).
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/ccache-env.sh
. scripts/ccache-env.sh
# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLNOTE_SANITIZE=ON \
  -DQUILLNOTE_FUZZ=ON -DQUILLNOTE_WERROR=ON -DQUILLNOTE_BUILD_GUI=OFF -DQUILLNOTE_BUILD_BENCH=OFF $LAUNCHER
cmake --build build-asan -j "$(nproc)" "$@"
