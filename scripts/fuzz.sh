#!/bin/sh
# Fuzzes every reader of outside data with libFuzzer: fuzz.sh [SECONDS]
# (each target runs SECONDS, 20 unless told). Builds the core and the targets
# with clang into build-fuzz/, seeds each corpus with a store the program
# writes itself (and the test fixtures), keeps what the fuzzer finds in
# build-fuzz/corpus/, and stops with status 1 at the first crash, its input
# left in build-fuzz/crashes/.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-20}
JOBS=$(nproc)
# shellcheck source=scripts/ccache-env.sh
. scripts/ccache-env.sh
# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLNOTE_FUZZ=ON \
  -DQUILLNOTE_BUILD_GUI=OFF -DQUILLNOTE_BUILD_TESTS=OFF -DQUILLNOTE_BUILD_BENCH=OFF -DQUILLNOTE_WERROR=ON \
  $LAUNCHER >/dev/null
targets="Database Settings Alarms NoteHtml Restore"
cmake --build build-fuzz -j "$JOBS" --target quillnote-cli fuzz_make_seeds $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)

out=$(pwd)/build-fuzz
# The targets write a store per input: in memory where the machine has it.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
seeds="$out/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/Database" "$seeds/Settings" "$seeds/Alarms" "$seeds/NoteHtml" "$seeds/Restore" "$out/crashes"
"$out/fuzz/fuzz_make_seeds" "$seeds/store"
cp "$seeds/store/Quillnote.db" "$seeds/Database/made"
cp tests/fixtures/basic/Quillnote.db "$seeds/Database/fixture"
cp "$seeds/store/Quillnote.ini" "$seeds/Settings/made"
for f in tests/fixtures/settings_*/Quillnote.ini tests/fixtures/first_start.ini; do
  [ -f "$f" ] && cp "$f" "$seeds/Settings/$(echo "$f" | tr '/' '_')"
done
cp "$seeds/store/alarms.db" "$seeds/Alarms/made"
i=0
for page in "$seeds"/store/html/*.htm; do
  i=$((i + 1))
  # Four bytes first: the pending page colour (odd first byte: one is set).
  { printf '\001\020\040\060'; iconv -f UTF-16LE -t UTF-8 "$page"; } >"$seeds/NoteHtml/page$i"
done
printf '\000\000\000\000<body><img src="file:///home/me/Quillnote/html/bin/1_a.jpg"></body>' >"$seeds/NoteHtml/bin"
"$out/cli/quillnote-cli" --store "$seeds/store" backup --to "$seeds/Restore/made.zip" >/dev/null

status=0
for t in $targets; do
  corpus="$out/corpus/$t"
  mkdir -p "$corpus"
  start=$(date +%s)
  if ! (cd "$out/crashes" && "$out/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 "$corpus" "$seeds/$t" >"$out/fuzz_$t.log" 2>&1); then
    echo "fuzz $t: FOUND A FAULT (see build-fuzz/fuzz_$t.log; the input is in build-fuzz/crashes/)"
    tail -n 30 "$out/fuzz_$t.log"
    status=1
    continue
  fi
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$out/fuzz_$t.log")
  echo "fuzz $t: $(( $(date +%s) - start )) s, $runs inputs run, corpus $(ls "$corpus" | wc -l) files, no fault"
done
exit $status
