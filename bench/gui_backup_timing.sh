#!/bin/sh
# A backup of 10,000 notes with 300 MB of JPEG pictures through the window's
# Backup Notes dialog beside the same backup by `quillnote-cli backup`, in
# the same run on the same store (goal: the window at most 1.1 times the CLI).
# Each round times the CLI as a whole process (its load of the store
# included), then, in one window process (gui_backup_bench), a backup through
# the dialog and one by the backup core called directly without progress.
# Usage: bench/gui_backup_timing.sh [RUNS] (default 3 rounds). BENCH_DIR names the
# scratch folder (default: a temporary one, removed at the end).
set -eu
cd "$(dirname "$0")/.."
RUNS=${1:-3}
CLI=$(realpath "${QUILLNOTE_CLI:-build/cli/quillnote-cli}")
BENCH=$(realpath "${QUILLNOTE_GUI_BENCH:-build/gui_backup_bench}")
if [ -n "${BENCH_DIR:-}" ]; then
    WORK=$BENCH_DIR
    rm -rf "$WORK/store" "$WORK/out"
    mkdir -p "$WORK"
else
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillnote-bench-XXXXXX")
    trap 'rm -rf "$WORK"' EXIT
fi
STORE=$WORK/store
mkdir -p "$WORK/out"

/usr/bin/python3 bench/make_backup_store.py "$STORE" 600
echo "store: $(find "$STORE" -type f | wc -l) files, $(du -sm "$STORE" | cut -f1) MB"

BACKUP="rm -f '$WORK/out/cli.zip' && '$CLI' --store '$STORE' backup --to '$WORK/out/cli.zip'"
sh -c "$BACKUP" >/dev/null # warm the page cache
# Rounds of: the CLI once, then one window process with one backup through
# the dialog and one by the core alone; a loaded machine then weighs on
# both sides alike. Prints "cli window core" per round.
: >"$WORK/rounds"
i=0
while [ "$i" -lt "$RUNS" ]; do
    start=$(date +%s.%N)
    sh -c "$BACKUP" >/dev/null
    end=$(date +%s.%N)
    cli=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    QN_BENCH_STORE=$STORE QN_BENCH_OUT=$WORK/out scripts/with-xvfb.sh "$BENCH" \
        --benchmark_format=csv 2>/dev/null | grep -E '^"?BM_' >"$WORK/gui" || true
    window=$(awk -F, '/BM_WindowBackup/ { printf "%.3f", $3 / 1000 }' "$WORK/gui")
    core=$(awk -F, '/BM_CoreBackup/ { printf "%.3f", $3 / 1000 }' "$WORK/gui")
    [ -n "$window" ] && [ -n "$core" ] || { echo "the window benchmark did not run" >&2; exit 1; }
    echo "$cli $window $core" >>"$WORK/rounds"
    echo "round $((i + 1)): quillnote-cli backup $cli s, window's dialog $window s, core alone in the window $core s"
    i=$((i + 1))
done
awk '{ c[NR] = $1; w[NR] = $2; k[NR] = $3; rc[NR] = $2 / $1; rk[NR] = $2 / $3 }
     function median(v, n,   i, j, t) {
         for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
         return v[int((n + 1) / 2)]
     }
     END {
         printf "medians: quillnote-cli %.3f s, window %.3f s, core in the window %.3f s\n", median(c, NR), median(w, NR), median(k, NR)
         printf "window / cli   %.3f  (median of the rounds; goal <= 1.1)\n", median(rc, NR)
         printf "window / core  %.3f  (the cost of the progress reporting)\n", median(rk, NR)
     }' "$WORK/rounds"
