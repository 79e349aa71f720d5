#!/usr/bin/env bash
# What the table and the lifted limit cost, side by side in one run: whole
# runs without a display on four 12-MP samples that objcount counts to the
# end, objcount as it is, with --table, with --no-limit and with both,
# interleaved in a new order each round, the results of the run before on
# disk first; in a fresh folder each run and in one folder each. Then a
# many-region case without a target: four 12-MP pictures of about 100 000
# squares each, under --no-limit, with and without the table (objcount
# alone stops there at the limit).
#
#   bash bench/measures.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-11}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-measures-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$root/bench/timing.sh"

objcount=$build/objcount
variants=("" "--table objects.csv" "--no-limit" "--no-limit --table objects.csv")

compare_in() {  # FOLDER FRESH PROCESSORS LABEL FIRST_VARIANT
  local folder=$1 fresh=$2 processors=$3 label=$4 first=$5 r p
  local count=$((${#variants[@]} - first))
  for ((p = 0; p < count; p++)); do : >"$scratch/run$p.txt"; done
  for ((r = 0; r < runs; r++)); do
    round_order "$count"
    for p in "${order[@]}"; do
      # Word splitting of the options is meant.
      # shellcheck disable=SC2086
      seconds "$folder" "$fresh" "$processors" "$p" "$objcount" \
        ${variants[$((p + first))]} >>"$scratch/run$p.txt"
    done
  done
  echo "$label:"
  local base
  base=$(median <"$scratch/run0.txt")
  for ((p = 0; p < count; p++)); do
    local t b
    t=$(median <"$scratch/run$p.txt")
    b=$(best <"$scratch/run$p.txt")
    awk -v name="objcount ${variants[$((p + first))]}" -v t="$t" -v b="$b" \
      -v base="$base" \
      'BEGIN {printf "  %-44s %.4f s  %.3f x   best %.4f s\n", name, t, t / base, b}'
  done
}

# Every variant must count all four samples to the end: a run that stops
# early would seem cheap.
completes() {  # FOLDER FIRST_VARIANT
  local p
  for ((p = $2; p < ${#variants[@]}; p++)); do
    # shellcheck disable=SC2086
    (cd "$1" && env -u DISPLAY "$objcount" ${variants[$p]} >/dev/null 2>&1) ||
      { echo "objcount ${variants[$p]} does not complete in $1" >&2; exit 1; }
    rm -f "$1/"Result?.bmp "$1/"result*.txt "$1/objects.csv"
  done
}

echo "median of $runs interleaved runs each, $(nproc) processors"
mkdir "$scratch/large" "$scratch/many"
"$build/bench/make_bench_samples" "$scratch/large" 12
completes "$scratch/large" 0
compare_in "$scratch/large" fresh all "four 12-MP samples, a fresh folder each run" 0
compare_in "$scratch/large" same all "four 12-MP samples, one folder each, its results replaced" 0

/usr/bin/python3 - "$scratch/many" <<'EOF'
import sys
import numpy as np
from PIL import Image
rows, cols = np.indices((3000, 4000))
for n in range(4):
    step = 11 + n % 2
    squares = (rows % step < 8) & (cols % step < 8)
    picture = np.zeros((3000, 4000, 3), np.uint8)
    picture[squares] = (200 - 20 * n, 90, 30)
    Image.fromarray(picture).save(f"{sys.argv[1]}/Sample{n}.bmp")
EOF
completes "$scratch/many" 2
echo "regions counted: $(cd "$scratch/many" && env -u DISPLAY "$objcount" --no-limit >/dev/null 2>&1 && tail -n 4 "result(number of samples).txt" | tr '\n' ' ')"
compare_in "$scratch/many" fresh all "four 12-MP pictures of many squares, a fresh folder each run" 2
