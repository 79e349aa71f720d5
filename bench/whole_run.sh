#!/usr/bin/env bash
# A whole run without a display on four large samples, next to a program
# that only reads the four pictures and writes four of the same size.
# Prints the median wall time of each over several runs, their ratio, and
# the peak resident memory of objcount per pixel of one sample.
#
#   bash bench/whole_run.sh BUILD_DIR [MEGAPIXELS] [RUNS]
set -euo pipefail

build=$(cd "$1" && pwd)
megapixels=${2:-12}
runs=${3:-7}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-whole-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$build/bench/make_bench_samples" . "$megapixels"

# Prints "seconds peak_kilobytes" of one run of the command.
measure() {
  /usr/bin/time -f "%e %M" -o time.txt "$@" >/dev/null 2>&1 </dev/null
  cat time.txt
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

: >objcount.txt
: >floor.txt
for ((r = 0; r < runs; r++)); do
  measure env -u DISPLAY "$build/objcount" >>objcount.txt
  measure "$build/bench/read_write_only" >>floor.txt
done
if [ "$(wc -l <"result(number of samples).txt")" -ne 5 ]; then
  echo "objcount did not finish all four samples" >&2
  exit 1
fi

pixels=$("$build/bench/read_write_only" >/dev/null && stat -c %s Sample0.bmp)
pixels=$(((pixels - 54) / 3))
run_time=$(cut -d' ' -f1 objcount.txt | median)
floor_time=$(cut -d' ' -f1 floor.txt | median)
peak_kb=$(cut -d' ' -f2 objcount.txt | median)
floor_kb=$(cut -d' ' -f2 floor.txt | median)
awk -v t="$run_time" -v f="$floor_time" -v kb="$peak_kb" -v fkb="$floor_kb" \
  -v px="$pixels" -v mp="$megapixels" -v n="$runs" 'BEGIN {
  printf "four samples of %s MP (%d pixels each), median of %d runs\n", mp, px, n
  printf "objcount, no display:      %.2f s, peak %.0f MB (%.1f bytes per pixel)\n", t, kb / 1024, kb * 1024 / px
  printf "read and write only:       %.2f s, peak %.0f MB (%.1f bytes per pixel)\n", f, fkb / 1024, fkb * 1024 / px
  printf "time ratio:                %.2f\n", t / f
}'
