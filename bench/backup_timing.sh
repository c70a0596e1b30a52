#!/bin/sh
# Whole-process timings of backup and restore beside Info-ZIP on the same
# store in the same run: a generated storage folder of 10,000 notes and
# 200 MB of JPEG pictures.
#   quillnote-cli backup   vs  zip -r -q      (goal: at most 0.5 times zip's time)
#   quillnote-cli restore  vs  unzip -q -o    (goal: at most 1.0 times unzip's time)
# Usage: bench/backup_timing.sh [RUNS] (default 5); QUILLNOTE_CLI names the
# program (default build/cli/quillnote-cli), BENCH_DIR the scratch folder.
# Prints the median wall time of each command and the median of the
# pairwise ratios.
set -eu
cd "$(dirname "$0")/.."
RUNS=${1:-5}
[ "$RUNS" -gt 0 ] || RUNS=1
CLI=$(realpath "${QUILLNOTE_CLI:-build/cli/quillnote-cli}")
if [ -n "${BENCH_DIR:-}" ]; then
    WORK=$BENCH_DIR
    rm -rf "$WORK/store"
    mkdir -p "$WORK"
else
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillnote-bench-XXXXXX")
    trap 'rm -rf "$WORK"' EXIT
fi
STORE=$WORK/store

/usr/bin/python3 bench/make_backup_store.py "$STORE" 400 --windows-pages
echo "store: $(find "$STORE" -type f | wc -l) files, $(du -sm "$STORE" | cut -f1) MB"

# Seconds a shell command takes, as a whole process; a second command, not
# timed, prepares the run.
wall() {
    [ -z "${2:-}" ] || sh -c "$2" >/dev/null 2>&1
    start=$(date +%s.%N)
    sh -c "$1" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

# Times A and B in turn, RUNS times each, so that both see the same machine;
# prints "medianA medianB medianOfRatios". Optional untimed set-ups for each.
pair() {
    : >"$WORK/pairs"
    i=0
    while [ "$i" -lt "$RUNS" ]; do
        echo "$(wall "$1" "${3:-}") $(wall "$2" "${4:-}")" >>"$WORK/pairs"
        i=$((i + 1))
    done
    awk '{ a[NR] = $1; b[NR] = $2; r[NR] = $1 / $2 }
         function median(v, n,   i, j, t) {
             for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
             return v[int((n + 1) / 2)]
         }
         END { printf "%.3f %.3f %.3f\n", median(a, NR), median(b, NR), median(r, NR) }' "$WORK/pairs"
}

mkdir -p "$WORK/out" "$WORK/restored" "$WORK/unzipped"
BACKUP="rm -f '$WORK/out/q.zip' && '$CLI' --store '$STORE' backup --to '$WORK/out/q.zip'"
ZIP="rm -f '$WORK/out/z.zip' && cd '$STORE' && zip -r -q '$WORK/out/z.zip' ."
sh -c "$BACKUP" && sh -c "$ZIP" # warm the page cache
RESTORE="'$CLI' --store '$WORK/restored' restore '$WORK/out/q.zip' --yes"
UNZIP="unzip -q -o '$WORK/out/q.zip' -d '$WORK/unzipped'"
sh -c "$RESTORE" && sh -c "$UNZIP"

set -- $(pair "$BACKUP" "$ZIP")
echo "backup                          $1 s   zip -r -q    $2 s   ratio $3  (goal <= 0.5)"
# Over a store that holds the archive's files already, as when a recent
# backup is restored; then into empty folders.
set -- $(pair "$RESTORE" "$UNZIP")
echo "restore over the same files     $1 s   unzip -q -o  $2 s   ratio $3  (goal <= 1.0)"
set -- $(pair "$RESTORE" "$UNZIP" "rm -rf '$WORK/restored'; sync" "rm -rf '$WORK/unzipped'; sync")
echo "restore into an empty folder    $1 s   unzip -q -o  $2 s   ratio $3  (goal <= 1.0)"
