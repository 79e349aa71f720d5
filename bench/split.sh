#!/usr/bin/env bash
# What --split costs, side by side in one run: whole runs without a display
# on four 12-MP photographs (scikit-image's coins, rocket, coffee and
# chelsea, enlarged), objcount --red auto with and without --split,
# interleaved in a new order each round, with the results of the run
# before on disk first; then the quality and time on generated clumps
# beside scikit-image's recipe (split_quality.py).
#
#   bash bench/split.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-split-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$root/bench/timing.sh"

mkdir "$scratch/photos"
/usr/bin/python3 - "$scratch/photos" <<'PY'
import sys
from PIL import Image
from skimage import data
for i, src in enumerate([data.coins(), data.rocket(), data.coffee(),
                         data.chelsea()]):
    Image.fromarray(src).convert("RGB").resize(
        (4000, 3000), Image.BICUBIC).save(f"{sys.argv[1]}/Sample{i}.bmp")
PY
plain=("$build/objcount" --red auto --no-limit)
split=("$build/objcount" --red auto --no-limit --split)
: >"$scratch/plain.txt"
: >"$scratch/split.txt"
for ((r = 0; r < runs; r++)); do
  round_order 2
  for p in "${order[@]}"; do
    if [ "$p" = 0 ]; then
      seconds "$scratch/photos" fresh all 0 "${plain[@]}" >>"$scratch/plain.txt"
    else
      seconds "$scratch/photos" fresh all 1 "${split[@]}" >>"$scratch/split.txt"
    fi
  done
done
a=$(median <"$scratch/plain.txt") b=$(median <"$scratch/split.txt")
echo "four 12-MP photographs, median of $runs interleaved runs, $(nproc) processors:"
printf "  objcount --red auto --no-limit           %.3f s\n" "$a"
awk -v a="$a" -v b="$b" 'BEGIN {printf "  objcount --red auto --no-limit --split   %.3f s   %.2f x\n", b, b / a}'
echo
/usr/bin/python3 "$root/bench/split_quality.py" "$build/objcount"
