#!/usr/bin/env bash
# The program's own JPEG, PNG and TIFF readers beside the library's: whole
# runs over the 32 camera JPEGs of many_pictures.sh, then over four 12-MP
# photographs as PNG and as LZW TIFF, by this build and by an earlier one
# that read them through the library. The results of the run before are on
# disk first (sync), the two programs interleaved in a new order each
# round; the median of the rounds is the figure.
#
#   bash bench/readers.sh BUILD_DIR EARLIER_OBJCOUNT [RUNS] [PICTURES]
set -euo pipefail
build=$(cd "$1" && pwd)
earlier=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
runs=${3:-9}
count=${4:-32}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-readers-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$root/bench/timing.sh"

/usr/bin/python3 "$root/bench/make_photos.py" "$scratch/photos" "$count"
mkdir "$scratch/png" "$scratch/tiff"
for photo in "$scratch"/photos/*.jpg; do
  name=$(basename "$photo" .jpg)
  [ -e "$scratch/png/$name.png" ] || [ "$(ls "$scratch/png" | wc -l)" -ge 4 ] &&
    continue
  convert "$photo" "$scratch/png/$name.png"
  convert "$photo" -compress LZW "$scratch/tiff/$name.tif"
done

# Wall seconds of one run over the pictures, in a fresh folder.
run_seconds() {  # PROGRAM PICTURE...
  rm -rf "$scratch/run"
  sync
  mkdir "$scratch/run"
  cd "$scratch/run"
  local start=$EPOCHREALTIME
  env -u DISPLAY "$1" --red auto --no-limit "${@:2}" >/dev/null 2>&1 </dev/null || true
  local end=$EPOCHREALTIME
  cd "$scratch"
  awk -v s="$start" -v e="$end" 'BEGIN {printf "%.4f\n", e - s}'
}

programs=("$build/objcount" "$earlier")
for kind in photos png tiff; do
  pictures=("$scratch/$kind"/*)
  for p in 0 1; do : >"$scratch/$kind$p.txt"; done
  for ((r = 0; r < runs; r++)); do
    round_order 2
    for p in "${order[@]}"; do
      run_seconds "${programs[$p]}" "${pictures[@]}" >>"$scratch/$kind$p.txt"
    done
  done
  t0=$(median <"$scratch/${kind}0.txt")
  t1=$(median <"$scratch/${kind}1.txt")
  awk -v k="$kind" -v n="${#pictures[@]}" -v r="$runs" -v t0="$t0" -v t1="$t1" 'BEGIN {
    printf "%-6s %2d pictures of 12 MP, median of %d rounds: own readers %.3f s, the library %.3f s: %.3f x\n",
      k, n, r, t0, t1, t0 / t1 }'
done
