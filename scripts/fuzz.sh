#!/bin/sh
# Fuzzes every reader of outside data with libFuzzer: fuzz.sh [SECONDS]
# (each target runs SECONDS, 20 unless told). The targets are built in the
# sanitizer tree build-asan/ (scripts/sanitizer-build.sh: clang, AddressSanitizer
# and UBSan, libFuzzer's coverage in the core), as many at a time as the
# machine has cores. Each corpus is seeded with a store the program writes
# itself (and the test fixtures); what the fuzzer finds is kept in
# build-asan/fuzz/corpus/, and a crash makes the status 1, its input left in
# build-asan/fuzz/crashes/.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-20}
targets="Database Settings Alarms NoteHtml Restore Enex ImportHtml"
# shellcheck disable=SC2046
scripts/sanitizer-build.sh --target quillnote-cli fuzz_make_seeds $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)

out=$(pwd)/build-asan/fuzz
# The targets write a store per input: in memory where the machine has it.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
seeds="$out/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/Database" "$seeds/Settings" "$seeds/Alarms" "$seeds/NoteHtml" "$seeds/Restore" "$seeds/Enex" \
  "$seeds/ImportHtml" "$out/crashes"
"$out/fuzz_make_seeds" "$seeds/store"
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
"$out/../cli/quillnote-cli" --store "$seeds/store" backup --to "$seeds/Restore/made.zip" >/dev/null
# The imports: the hand-made export files, and the HTML of Markdown notes and of note pages.
cp tests/fixtures/exchange/enex/*.enex "$seeds/Enex/"
for page in tests/fixtures/exchange/store/html/*.htm; do
  iconv -f UTF-16LE -t UTF-8 "$page" >"$seeds/ImportHtml/$(basename "$page")"
done
cp tests/fixtures/exchange/markdown/notes/Plan.md "$seeds/ImportHtml/plan"

# One target: its status and what it did go to $out/fuzz_$t.status and .log.
fuzz() {
  t=$1
  corpus="$out/corpus/$t"
  mkdir -p "$corpus"
  start=$(date +%s)
  if (cd "$out/crashes" && "$out/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 "$corpus" "$seeds/$t" >"$out/fuzz_$t.log" 2>&1); then
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$out/fuzz_$t.log")
    echo "fuzz $t: $(( $(date +%s) - start )) s, $runs inputs run, corpus $(find "$corpus" -type f | wc -l) files, no fault" \
      >"$out/fuzz_$t.status"
  else
    echo "FAULT" >"$out/fuzz_$t.status"
  fi
}

# What a batch of targets did, once all of them have ended.
report() {
  for t in "$@"; do
    if [ "$(cat "$out/fuzz_$t.status" 2>/dev/null)" = "FAULT" ] || [ ! -s "$out/fuzz_$t.status" ]; then
      echo "fuzz $t: FOUND A FAULT (see build-asan/fuzz/fuzz_$t.log; the input is in build-asan/fuzz/crashes/)"
      tail -n 30 "$out/fuzz_$t.log"
      status=1
    else
      cat "$out/fuzz_$t.status"
    fi
  done
}

# Each target on a core of its own, for its whole time.
jobs=$(nproc)
status=0
batch=""
running=0
for t in $targets; do
  rm -f "$out/fuzz_$t.status"
  fuzz "$t" &
  batch="$batch $t"
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait
    # shellcheck disable=SC2086
    report $batch
    batch=""
    running=0
  fi
done
wait
# shellcheck disable=SC2086
report $batch
exit $status
