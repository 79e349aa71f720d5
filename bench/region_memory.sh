#!/usr/bin/env bash
# Whether the memory plan holds for pictures of the most regions: a
# checkerboard of one-pixel squares (a region every other pixel), counted
# under --no-limit --min-area 0 with each option that keeps state a
# region or a pixel; for each, the peak resident memory of a run
# (/usr/bin/time) beside what the plan says the picture needs, which a
# run under an address-space limit too small for it prints as it refuses
# the picture. The peak holds the program's own start-up memory too.
#
#   bash bench/region_memory.sh BUILD_DIR [WIDTH HEIGHT]
set -euo pipefail
build=$(cd "$1" && pwd)
width=${2:-4000}
height=${3:-3000}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-region-memory-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

/usr/bin/python3 - "$scratch/board.bmp" "$width" "$height" <<'PY'
import sys
import numpy as np
from PIL import Image
width, height = int(sys.argv[2]), int(sys.argv[3])
board = (np.indices((height, width)).sum(0) % 2 * 255).astype(np.uint8)
Image.fromarray(np.dstack([board] * 3)).save(sys.argv[1])
PY
echo "a ${width} x ${height} checkerboard, --no-limit --min-area 0:"
for options in "" "--table t.csv" "--fill-holes" "--exclude-edges" \
  "--max-area 5" "--fill-holes --exclude-edges --table t.csv" "--split"; do
  rm -rf "$scratch/run"
  mkdir "$scratch/run"
  cd "$scratch/run"
  # shellcheck disable=SC2086  # the options are words
  /usr/bin/time -f %M -o "$scratch/peak" env -u DISPLAY "$build/objcount" \
    --no-limit --min-area 0 $options ../board.bmp >/dev/null 2>&1 </dev/null ||
    true
  # shellcheck disable=SC2086
  need=$( (ulimit -v 300000 && env -u DISPLAY "$build/objcount" --keep-going \
    --no-limit --min-area 0 $options ../board.bmp 2>&1 >/dev/null </dev/null) |
    sed -n 's/.*which would need \([0-9.]*\) \([MG]\)B.*/\1 \2/p' || true)
  cd "$scratch"
  awk -v o="${options:-(none)}" -v p="$(cat "$scratch/peak")" -v n="$need" \
    'BEGIN {split(n, f, " "); need = f[1] * (f[2] == "G" ? 1000 : 1);
            printf "  %-45s peak %6.0f MB   plan %6.0f MB   %.2f of the plan\n", o, p * 1.024 / 1000, need, p * 1.024 / 1000 / need}'
done
