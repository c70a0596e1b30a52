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
    pic = '<img src="bin/%d_photo%03d.jpg">' % (first, i) if i < 400 else ''
    page = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=windows-1252">'
            '<STYLE type=text/css>body{background: #ffffcc; color: #000000; font-family: "Verdana"; '
            'font-size: 10pt;}</STYLE></head><BODY><p>%s</p>%s</BODY></html>' % (text, pic))
    with open(os.path.join(store, 'html', '%d.htm' % nid), 'wb') as f:
        f.write(b'\xff\xfe' + page.encode('utf-16-le'))
    with open(os.path.join(store, 'html', '%d.txt' % nid), 'wb') as f:
        f.write(b'\xff\xfe' + text.encode('utf-16-le'))
    title = ' '.join(random.choice(words) for _ in range(3))
    lines.append('%-40s,%-15s,%-4d,%-3d,%d,%d,%-3d,%-3d,%-3d,00-00-00-00-00,%-2d,%-2d\r\n'
                 % (title, '%d.htm' % nid, 140, 0, nid, nid + 5, 0, 0, 1, 3, 0))
with open(os.path.join(store, 'Quillnote.db'), 'wb') as f:
    f.write(b'\xff\xfe' + ''.join(lines).encode('utf-16-le'))
with open(os.path.join(store, 'Quillnote.ini'), 'w') as f:
    f.write('[options]\nfont_name=Verdana\n')
with open(os.path.join(store, 'alarms.db'), 'wb') as f:
    f.write(b'\xff\xfe')
with open(os.path.join(store, 'wav', 'alarm.wav'), 'wb') as f:
    f.write(b'RIFF' + os.urandom(200000))
# 200 MB of pictures: a JPEG header, then data that does not compress.
for i in range(400):
    with open(os.path.join(store, 'html', 'bin', '%d_photo%03d.jpg' % (first, i)), 'wb') as f:
        f.write(b'\xff\xd8\xff\xe0\x00\x10JFIF\x00' + os.urandom(500 * 1024 - 11))
PY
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
