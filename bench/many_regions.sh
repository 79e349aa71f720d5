#!/usr/bin/env bash
# Millions of regions, side by side in one run: a 4000 x 3000 checkerboard
# of one-pixel squares (6,000,000 regions) as Sample0.bmp, counted under
# --no-limit --min-area 0, in a fresh folder each run with the results of
# the run before on disk first, on every processor and on 2, interleaved;
# an earlier build's objcount beside this one where given. The median is
# the figure.
#
#   bash bench/many_regions.sh BUILD_DIR [EARLIER_OBJCOUNT] [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
earlier=${2:-}
case $earlier in /* | "") ;; */*) earlier="$PWD/$earlier" ;; esac
runs=${3:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-regions-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$root/bench/timing.sh"

mkdir "$scratch/board"
/usr/bin/python3 - "$scratch/board/Sample0.bmp" <<'PY'
import sys
import numpy as np
from PIL import Image
board = (np.indices((3000, 4000)).sum(0) % 2 * 255).astype(np.uint8)
Image.fromarray(np.dstack([board] * 3)).save(sys.argv[1])
PY
programs=("$build/objcount")
[ -n "$earlier" ] && programs+=("$earlier")
echo "median of $runs interleaved runs each, $(nproc) processors"
for processors in all 0,1; do
  for p in "${!programs[@]}"; do : >"$scratch/run$p.txt"; done
  for ((r = 0; r < runs; r++)); do
    round_order ${#programs[@]}
    for p in "${order[@]}"; do
      seconds "$scratch/board" fresh "$processors" "$p" "${programs[$p]}" \
        --no-limit --min-area 0 Sample0.bmp >>"$scratch/run$p.txt"
    done
  done
  echo "the checkerboard, processors: $processors"
  for p in "${!programs[@]}"; do
    printf '  %-44s %s s   best %s s\n' "${programs[$p]}" \
      "$(median <"$scratch/run$p.txt")" "$(best <"$scratch/run$p.txt")"
  done
done
