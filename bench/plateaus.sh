#!/usr/bin/env bash
# The parting on flat regions: whole runs with --split over combs 2000
# pixels wide, of teeth one pixel wide with gaps one pixel wide, joined by
# a bar, their teeth 250 to 2000 rows long (the distance is 1 all over, and
# each tooth's tip a maximum), by this build and by an earlier one where
# given; the median of RUNS runs, interleaved. Linear time shows as time
# that doubles with the rows.
#
#   bash bench/plateaus.sh BUILD_DIR [EARLIER_OBJCOUNT] [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
earlier=${2:-}
[ -n "$earlier" ] && earlier=$(cd "$(dirname "$earlier")" && pwd)/$(basename "$earlier")
runs=${3:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-plateaus-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$root/bench/timing.sh"

/usr/bin/python3 - "$scratch" <<'PY'
import sys
import numpy as np
from PIL import Image
for rows in (250, 500, 1000, 2000):
    comb = np.zeros((rows + 3, 2000), np.uint8)
    comb[1:rows + 1, 1:2000:2] = 255
    comb[rows + 1, :] = 255
    Image.fromarray(comb).save(f"{sys.argv[1]}/comb{rows}.bmp")
PY

programs=("$build/objcount")
[ -n "$earlier" ] && programs+=("$earlier")
run_seconds() {  # PROGRAM PICTURE
  rm -rf "$scratch/run"
  sync
  mkdir "$scratch/run"
  cd "$scratch/run"
  local start=$EPOCHREALTIME
  env -u DISPLAY "$1" --split "$2" >/dev/null 2>&1 </dev/null || true
  local end=$EPOCHREALTIME
  cd "$scratch"
  awk -v s="$start" -v e="$end" 'BEGIN {printf "%.4f\n", e - s}'
}
echo "--split on combs of teeth one pixel wide, 2000 wide, median of $runs:"
for rows in 250 500 1000 2000; do
  line="  teeth of $rows rows:"
  for p in "${!programs[@]}"; do : >"$scratch/times$p"; done
  for ((r = 0; r < runs; r++)); do
    round_order "${#programs[@]}"
    for p in "${order[@]}"; do
      run_seconds "${programs[$p]}" "$scratch/comb$rows.bmp" >>"$scratch/times$p"
    done
  done
  for p in "${!programs[@]}"; do
    line+=$(printf "  %s %.3f s" "$([ "$p" = 0 ] && echo this || echo earlier)" \
      "$(median <"$scratch/times$p")")
  done
  echo "$line"
done
