#!/bin/sh
# Whole-process timings of a JPEG thumbnail 140 pixels wide of a 12-megapixel
# photo-like picture (4000 x 3000, made here), beside libvips and ImageMagick
# in the same run:
#   quillnote-cli thumbnail big.jpg out.jpg --width 140
#   vipsthumbnail big.jpg -s 140 -o out2.jpg[Q=100]     (goal: at most 1.0 times its time)
#   convert big.jpg -thumbnail 140 out3.jpg
# Usage: bench/thumbnail_timing.sh [BUILD_DIR] [RUNS] (defaults: build, 15);
# BENCH_DIR names the scratch folder (default: a temporary one).
# Prints the median wall time of each command and the medians of the
# pairwise ratios (each run times the three one after the other).
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${2:-15}
[ "$RUNS" -gt 0 ] || RUNS=1
CLI=$(realpath "$BUILD/cli/quillnote-cli")
[ -x "$CLI" ] || { echo "no $CLI: build quillnote-cli first" >&2; exit 1; }
missing=""
command -v vipsthumbnail >/dev/null 2>&1 || missing="$missing libvips-tools"
command -v convert >/dev/null 2>&1 || missing="$missing imagemagick"
if [ -n "$missing" ]; then
    echo "this benchmark needs the Debian packages:$missing (apt-get install$missing)" >&2
    exit 1
fi
if [ -n "${BENCH_DIR:-}" ]; then
    WORK=$BENCH_DIR
    mkdir -p "$WORK"
else
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillnote-bench-XXXXXX")
    trap 'rm -rf "$WORK"' EXIT
fi

# A photo-like picture: plasma clouds with a little grain, as a camera's JPEG.
if [ ! -s "$WORK/big.jpg" ]; then
    convert -seed 7 -size 4000x3000 plasma:fractal -blur 0x2 -attenuate 0.4 +noise Gaussian \
        -sampling-factor 2x2 -quality 92 "$WORK/big.jpg"
fi
echo "picture: $(identify -format '%wx%h' "$WORK/big.jpg"), $(($(stat -c %s "$WORK/big.jpg") / 1024)) KB"

# Seconds a shell command takes, as a whole process.
wall() {
    start=$(date +%s.%N)
    sh -c "$1" >/dev/null 2>&1 || { echo "failed: $1" >&2; exit 1; }
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

QN="'$CLI' thumbnail '$WORK/big.jpg' '$WORK/out.jpg' --width 140"
VIPS="cd '$WORK' && vipsthumbnail big.jpg -s 140 -o 'out2.jpg[Q=100]'"
IM="convert '$WORK/big.jpg' -thumbnail 140 '$WORK/out3.jpg'"
sh -c "$QN" >/dev/null && sh -c "$VIPS" && sh -c "$IM" # warm the page cache
echo "sizes: quillnote $(identify -format '%wx%h' "$WORK/out.jpg"), vipsthumbnail $(identify -format '%wx%h' \
    "$WORK/out2.jpg"), convert $(identify -format '%wx%h' "$WORK/out3.jpg")"

: >"$WORK/runs"
i=0
while [ "$i" -lt "$RUNS" ]; do
    echo "$(wall "$QN") $(wall "$VIPS") $(wall "$IM")" >>"$WORK/runs"
    i=$((i + 1))
done
awk -v runs="$RUNS" '
    { q[NR] = $1; v[NR] = $2; c[NR] = $3; qv[NR] = $1 / $2; qc[NR] = $1 / $3 }
    function median(a, n,   i, j, t) {
        for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END {
        printf "%d runs, median wall time of each whole process:\n", runs
        printf "  quillnote-cli thumbnail  %.1f ms\n", 1000 * median(q, NR)
        printf "  vipsthumbnail            %.1f ms\n", 1000 * median(v, NR)
        printf "  convert -thumbnail       %.1f ms\n", 1000 * median(c, NR)
        printf "ratio quillnote / vipsthumbnail  %.2f  (goal <= 1.0)\n", median(qv, NR)
        printf "ratio quillnote / convert        %.2f\n", median(qc, NR)
    }' "$WORK/runs"
