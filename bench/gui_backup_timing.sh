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

/usr/bin/python3 - "$STORE" <<'PY'
import os, random, sys
store = sys.argv[1]
random.seed(7)
os.makedirs(os.path.join(store, 'html', 'bin'), exist_ok=True)
os.makedirs(os.path.join(store, 'wav'), exist_ok=True)
words = 'milk bread meeting project idea call garden invoice holiday book train note list plan'.split()
lines = []
first = 1500000000
for i in range(10000):
    nid = first + i * 61
    text = ' '.join(random.choice(words) for _ in range(random.randint(40, 400)))
    pic = '<img src="bin/%d_photo%03d.jpg">' % (first, i) if i < 600 else ''
    page = ('<html><head></head><BODY><p>%s</p>%s</BODY></html>' % (text, pic))
    with open(os.path.join(store, 'html', '%d.htm' % nid), 'wb') as f:
        f.write(b'\xff\xfe' + page.encode('utf-16-le'))
    with open(os.path.join(store, 'html', '%d.txt' % nid), 'wb') as f:
        f.write(b'\xff\xfe' + text.encode('utf-16-le'))
    title = ' '.join(random.choice(words) for _ in range(3))
    lines.append('%-40s,%-15s,%-4d,%-3d,%d,%d,%-3d,%-3d,%-3d,00-00-00-00-00,%-2d,%-2d\r\n'
                 % (title, '%d.htm' % nid, 140, 0, nid, nid + 5, 0, 0, 1, 3, 0))
with open(os.path.join(store, 'Quillnote.db'), 'wb') as f:
    f.write(b'\xff\xfe' + ''.join(lines).encode('utf-16-le'))
with open(os.path.join(store, 'alarms.db'), 'wb') as f:
    f.write(b'\xff\xfe')
# 300 MB of pictures: a JPEG header, then data that does not compress.
for i in range(600):
    with open(os.path.join(store, 'html', 'bin', '%d_photo%03d.jpg' % (first, i)), 'wb') as f:
        f.write(b'\xff\xd8\xff\xe0\x00\x10JFIF\x00' + os.urandom(500 * 1024 - 11))
PY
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
