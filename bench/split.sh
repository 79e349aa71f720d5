#!/usr/bin/env bash
# What --split costs, side by side in one run: whole runs without a display
# on four 12-MP photographs (scikit-image's coins, rocket, coffee and
# chelsea, enlarged), objcount --red auto with and without --split, and
# with a rule that leaves every region in, interleaved in a new order each
# round, with the results of the run before on disk first; then the
# quality and time on generated clumps beside scikit-image's recipe
# (split_quality.py).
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
# The labelling by rules that --split goes through, under a rule that
# leaves every region in (no region is that large), shows what the
# parting itself adds.
runs_of=(plain rules split)
options_of=("" "--max-area 2000000000" "--split")
for name in "${runs_of[@]}"; do : >"$scratch/$name.txt"; : >"$scratch/$name.cpu"; done
for ((r = 0; r < runs; r++)); do
  round_order 3
  for p in "${order[@]}"; do
    # Processor time too, user and system: steadier than the wall time on
    # a busy machine, though it does not show threads left idle.
    # shellcheck disable=SC2086 # an empty option is none
    seconds "$scratch/photos" fresh all "$p" /usr/bin/time -f "%U %S" \
      -o "$scratch/processor.txt" "$build/objcount" --red auto --no-limit \
      ${options_of[p]} >>"$scratch/${runs_of[p]}.txt"
    awk '{print $1 + $2}' "$scratch/processor.txt" >>"$scratch/${runs_of[p]}.cpu"
  done
done
a=$(median <"$scratch/plain.txt")
echo "four 12-MP photographs, median of $runs interleaved runs, $(nproc) processors:"
for p in 0 1 2; do
  b=$(median <"$scratch/${runs_of[p]}.txt")
  c=$(median <"$scratch/${runs_of[p]}.cpu")
  awk -v a="$a" -v b="$b" -v c="$c" -v o="${options_of[p]}" \
    'BEGIN {printf "  objcount --red auto --no-limit %-22s %.3f s   %.2f x   %.2f s of processor time\n", o, b, b / a, c}'
done
echo
/usr/bin/python3 "$root/bench/split_quality.py" "$build/objcount"
