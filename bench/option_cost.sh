#!/usr/bin/env bash
# What an option costs, side by side in one run: whole runs without a
# display over camera-sized photographs (12-MP JPEGs of make_photos.py),
# objcount --red auto with and without the OPTIONS, in a fresh folder each,
# the results of the run before on disk first (sync), interleaved in a new
# order each round; a difference of a few per cent shows only over many
# rounds.
#
#   bash bench/option_cost.sh BUILD_DIR "OPTIONS" [PICTURES] [RUNS]
# e.g. bash bench/option_cost.sh build "--summary summary.csv" 32 21
set -euo pipefail
build=$(cd "$1" && pwd)
options=$2
count=${3:-32}
runs=${4:-21}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-option-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$root/bench/timing.sh"

/usr/bin/python3 "$root/bench/make_photos.py" "$scratch/photos" "$count"
photos=("$scratch"/photos/*.jpg)
names=(plain with)
options_of=("" "$options")
for name in "${names[@]}"; do : >"$scratch/$name.txt"; done
for ((r = 0; r < runs; r++)); do
  round_order 2
  for p in "${order[@]}"; do
    rm -rf "$scratch/run"
    sync
    mkdir "$scratch/run"
    cd "$scratch/run"
    start=$EPOCHREALTIME
    # shellcheck disable=SC2086 # an empty option is none
    env -u DISPLAY "$build/objcount" --red auto ${options_of[p]} "${photos[@]}" \
      >/dev/null 2>&1 </dev/null || true
    end=$EPOCHREALTIME
    cd "$scratch"
    awk -v s="$start" -v e="$end" 'BEGIN {printf "%.4f\n", e - s}' \
      >>"$scratch/${names[p]}.txt"
  done
done
a=$(median <"$scratch/plain.txt")
b=$(median <"$scratch/with.txt")
echo "$count 12-MP JPEGs, objcount --red auto, median of $runs interleaved runs, $(nproc) processors:"
awk -v a="$a" -v b="$b" -v o="$options" \
  'BEGIN {printf "  without %s: %.3f s\n  with it: %.3f s   %.3f x\n", o, a, b, b / a}'
