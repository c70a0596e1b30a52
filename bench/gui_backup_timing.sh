#!/bin/sh
# A backup of 10,000 notes with 300 MB of JPEG pictures through the window's
# Backup Notes dialog beside the same backup by `quillnote-cli backup`, in
# the same run on the same store (goal: the window at most 1.1 times the CLI).
#   - the CLI as a whole process (its load of the store included), RUNS times;
#   - in one window process (gui_backup_bench): the dialog's command, and the
#     backup core called directly without progress, three times each.
# Usage: bench/gui_backup_timing.sh [RUNS] (default 3). BENCH_DIR names the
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
: >"$WORK/cli"
i=0
while [ "$i" -lt "$RUNS" ]; do
    start=$(date +%s.%N)
    sh -c "$BACKUP" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }' >>"$WORK/cli"
    i=$((i + 1))
done
cli=$(sort -n "$WORK/cli" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')

QN_BENCH_STORE=$STORE QN_BENCH_OUT=$WORK/out scripts/with-xvfb.sh "$BENCH" \
    --benchmark_format=csv 2>/dev/null | grep -E '^"?BM_' >"$WORK/gui" || true
window=$(awk -F, '/BM_WindowBackup/ { printf "%.3f", $3 / 1000 }' "$WORK/gui")
core=$(awk -F, '/BM_CoreBackup/ { printf "%.3f", $3 / 1000 }' "$WORK/gui")
[ -n "$window" ] && [ -n "$core" ] || { echo "the window benchmark did not run" >&2; exit 1; }
echo "quillnote-cli backup (whole process, median of $RUNS)  $cli s"
echo "window's Backup Notes dialog (mean of 3)              $window s"
echo "backup core alone in the window's process (mean of 3) $core s"
awk -v w="$window" -v c="$cli" -v k="$core" 'BEGIN {
    printf "window / cli   %.3f  (goal <= 1.1)\nwindow / core  %.3f\n", w / c, w / k }'
