#!/usr/bin/env bash
# What the format of the result pictures costs, side by side in one run:
# whole runs without a display over camera-sized photographs (12-MP JPEGs
# of make_photos.py), objcount --red auto with BMP, PNG and no result
# pictures, in a fresh folder each, the results of the run before on disk
# first (sync), interleaved in a new order each round; the median wall
# time and the bytes the run leaves on disk. Beside them the floor of a
# run without result pictures: the same photographs decoded by the
# program's own readers on every processor, and nothing else
# (decode_write_threads --own --decode-only).
#
#   bash bench/results.sh BUILD_DIR [PICTURES] [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
count=${2:-32}
runs=${3:-9}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-results-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$root/bench/timing.sh"

/usr/bin/python3 "$root/bench/make_photos.py" "$scratch/photos" "$count"
photos=("$scratch"/photos/*.jpg)
formats=(bmp png none floor)
for f in "${formats[@]}"; do : >"$scratch/$f.txt"; done
for ((r = 0; r < runs; r++)); do
  round_order 4
  for p in "${order[@]}"; do
    f=${formats[p]}
    rm -rf "$scratch/run"
    sync
    mkdir "$scratch/run"
    cd "$scratch/run"
    command=("$build/objcount" --red auto --results "$f")
    [ "$f" = floor ] &&
      command=("$build/bench/decode_write_threads" --own --decode-only)
    start=$EPOCHREALTIME
    env -u DISPLAY "${command[@]}" "${photos[@]}" >/dev/null 2>&1 </dev/null ||
      true
    end=$EPOCHREALTIME
    cd "$scratch"
    awk -v s="$start" -v e="$end" 'BEGIN {printf "%.4f\n", e - s}' >>"$scratch/$f.txt"
    du -sb "$scratch/run" | cut -f1 >"$scratch/$f.bytes"
  done
done
base=$(median <"$scratch/bmp.txt")
base_bytes=$(cat "$scratch/bmp.bytes")
echo "$count 12-MP JPEGs, objcount --red auto, median of $runs interleaved runs, $(nproc) processors:"
for f in "${formats[@]}"; do
  b=$(median <"$scratch/$f.txt")
  bytes=$(cat "$scratch/$f.bytes")
  if [ "$f" = floor ]; then
    awk -v a="$base" -v b="$b" \
      'BEGIN {printf "  decoding alone  %.3f s   %.2f x   (the floor of --results none)\n", b, b / a}'
    continue
  fi
  awk -v a="$base" -v b="$b" -v f="$f" -v n="$bytes" -v m="$base_bytes" \
    'BEGIN {printf "  --results %-5s %.3f s   %.2f x   %8.1f MB on disk (%.4f of the BMPs)\n", f, b, b / a, n / 1e6, n / m}'
done
