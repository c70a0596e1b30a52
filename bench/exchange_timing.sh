#!/bin/sh
# Whole-process timings of an import and an export, each beside a peer tool
# over the same data in the same run:
#   quillnote-cli import enex  of a generated export file of NOTES notes with MB
#                              megabytes of JPEG pictures  vs  xmllint --stream --noout
#                              over the same file (goal: at most 3 times its time;
#                              the import's peak memory under 150 MB)
#   quillnote-cli export markdown of the notes imported    vs  cp -r of their html folder
#                              (goal: at most 3 times its time)
# Usage: bench/exchange_timing.sh [BUILD_DIR] [RUNS] (default build, 3 runs);
# NOTES and MB (default 10000 and 500) size the export file, BENCH_DIR names
# the scratch folder (the file is kept there between runs of the same size).
# Needs xmllint (libxml2-utils) and ImageMagick's convert. Prints the median
# wall time and CPU time of each command, the median of the pairwise ratios,
# and the largest peak memory (/usr/bin/time's maximum resident set).
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${2:-3}
NOTES=${NOTES:-10000}
MB=${MB:-500}
CLI=$(realpath "$BUILD/cli/quillnote-cli")
if [ -n "${BENCH_DIR:-}" ]; then
    WORK=$BENCH_DIR
    mkdir -p "$WORK"
else
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillnote-bench-XXXXXX")
    trap 'rm -rf "$WORK"' EXIT
fi
ENEX=$WORK/notes-$NOTES-$MB.enex
[ -s "$ENEX" ] || /usr/bin/python3 bench/make_enex.py "$ENEX" "$NOTES" "$MB"
echo "export file: $(du -m "$ENEX" | cut -f1) MB, $NOTES notes; load now: $(cut -d' ' -f1-3 /proc/loadavg)"

# Runs a shell command as a whole process; prints "wall cpu maxRSSkB".
measure() {
    sh -c "$1" >/dev/null 2>"$WORK/time.err" || { cat "$WORK/time.err" >&2; exit 1; }
    tail -n 1 "$WORK/time.err"
}
TIME="/usr/bin/time -f '%e %U %S %M'"

# A and B in turn, RUNS times, each after its untimed set-up; prints
# "wallA wallB ratio cpuA cpuB rssA rssB" (medians, and the largest memory).
pair() {
    : >"$WORK/pairs"
    i=0
    while [ "$i" -lt "$RUNS" ]; do
        sh -c "$3"
        set -- "$1" "$2" "$3" "$4" $(measure "$TIME $1")
        sh -c "$4"
        echo "$5 $6 $7 $8 $(measure "$TIME $2")" >>"$WORK/pairs"
        set -- "$1" "$2" "$3" "$4"
        i=$((i + 1))
    done
    awk '{ wa[NR] = $1; ca[NR] = $2 + $3; ra = $4 > ra ? $4 : ra; wb[NR] = $5; cb[NR] = $6 + $7; rb = $8 > rb ? $8 : rb
           q[NR] = $1 / $5 }
         function median(v, n,   i, j, t) {
             for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
             return v[int((n + 1) / 2)]
         }
         END { printf "%.2f %.2f %.2f %.2f %.2f %d %d\n", median(wa, NR), median(wb, NR), median(q, NR),
               median(ca, NR), median(cb, NR), ra, rb }' "$WORK/pairs"
}

STORE=$WORK/store
cat "$ENEX" >/dev/null # both read it from the page cache
set -- $(pair "'$CLI' --store '$STORE' import enex '$ENEX'" "xmllint --stream --noout '$ENEX'" \
              "rm -rf '$STORE'; mkdir '$STORE'; '$CLI' --store '$STORE' info >/dev/null; sync" "sync")
echo "import enex      $1 s (cpu $4 s, peak $(($6 / 1024)) MB)   xmllint --stream  $2 s (cpu $5 s, peak $(($7 / 1024)) MB)   ratio $3  (goal <= 3, peak < 150 MB)"

# The same with the store's thumbnails off: what reading, decoding and
# storing cost without the JPEG thumbnails Insert makes of each picture.
NOTHUMBS="sed -i 's/c\\x00r\\x00e\\x00a\\x00t\\x00e\\x00_\\x00t\\x00h\\x00u\\x00m\\x00b\\x00n\\x00a\\x00i\\x00l\\x00=\\x001/c\\x00r\\x00e\\x00a\\x00t\\x00e\\x00_\\x00t\\x00h\\x00u\\x00m\\x00b\\x00n\\x00a\\x00i\\x00l\\x00=\\x000/' '$STORE/Quillnote.ini'"
set -- $(pair "'$CLI' --store '$STORE' import enex '$ENEX'" "xmllint --stream --noout '$ENEX'" \
              "rm -rf '$STORE'; mkdir '$STORE'; '$CLI' --store '$STORE' info >/dev/null; $NOTHUMBS; sync" "sync")
echo "  thumbnails off $1 s (cpu $4 s, peak $(($6 / 1024)) MB)   xmllint --stream  $2 s (cpu $5 s)   ratio $3"

# The export reads the store the last import made, thumbnails and all.
sh -c "rm -rf '$STORE'; mkdir '$STORE'; '$CLI' --store '$STORE' import enex '$ENEX' >/dev/null; sync"
set -- $(pair "'$CLI' --store '$STORE' export markdown '$WORK/md'" "cp -r '$STORE/html' '$WORK/copy'" \
              "rm -rf '$WORK/md'; sync" "rm -rf '$WORK/copy'; sync")
echo "export markdown  $1 s (cpu $4 s, peak $(($6 / 1024)) MB)   cp -r html        $2 s (cpu $5 s)   ratio $3  (goal <= 3)"
echo "notes: $(find "$WORK/md" -maxdepth 1 -name '*.md' | wc -l) Markdown files, $(du -sm "$WORK/md" | cut -f1) MB; html folder $(du -sm "$STORE/html" | cut -f1) MB"
