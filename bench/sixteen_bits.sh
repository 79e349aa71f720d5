#!/usr/bin/env bash
# What 16 bits a channel cost, side by side in one run: whole runs without
# a display over four 12-MP photographs (make_photos.py's) as uncompressed
# TIFFs of 8 bits a channel and as their 16-bit twins (each value v as
# v * 257 plus noise below 257), so that decoding weighs alike; objcount
# at red 40 and at its 16-bit twin level 10280, and under --red auto; in a
# fresh folder each, the results of the run before on disk first (sync),
# interleaved in a new order each round, on every processor and on 2. The
# median wall time, and the median and the largest of the runs' peak
# memory (/usr/bin/time's maximum resident set).
#
#   bash bench/sixteen_bits.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-9}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-sixteen-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$root/bench/timing.sh"

/usr/bin/python3 "$root/bench/make_photos.py" "$scratch/photos" 4
/usr/bin/python3 - "$scratch" <<'PYTHON'
import glob
import os
import sys
import numpy as np
import tifffile
from PIL import Image
scratch = sys.argv[1]
rng = np.random.default_rng(16)
for d in ("eight", "sixteen"):
    os.makedirs(f"{scratch}/{d}")
for n, path in enumerate(sorted(glob.glob(f"{scratch}/photos/*.jpg"))):
    rgb = np.asarray(Image.open(path).convert("RGB"))
    tifffile.imwrite(f"{scratch}/eight/photo{n}.tif", rgb, photometric="rgb")
    wide = np.minimum(rgb.astype(np.int64) * 257
                      + rng.integers(0, 257, rgb.shape), 65535)
    tifffile.imwrite(f"{scratch}/sixteen/photo{n}.tif", wide.astype(np.uint16),
                     photometric="rgb")
PYTHON

# NAME | pictures | options
kinds=("8-bit, red 40|eight|--red 40"
       "16-bit, red 10280|sixteen|--red 10280"
       "8-bit, --red auto|eight|--red auto"
       "16-bit, --red auto|sixteen|--red auto")
for processors in all 0,1; do
  for ((k = 0; k < ${#kinds[@]}; k++)); do : >"$scratch/t$k"; : >"$scratch/m$k"; done
  pin=()
  [ "$processors" = all ] || pin=(taskset -c "$processors")
  for ((r = 0; r < runs; r++)); do
    round_order ${#kinds[@]}
    for k in "${order[@]}"; do
      IFS='|' read -r _ pictures options <<<"${kinds[k]}"
      rm -rf "$scratch/run"
      sync
      mkdir "$scratch/run"
      cd "$scratch/run"
      start=$EPOCHREALTIME
      # shellcheck disable=SC2086  # the options are words
      env -u DISPLAY "${pin[@]}" /usr/bin/time -f %M -o "$scratch/peak" \
        "$build/objcount" $options "$scratch/$pictures"/photo?.tif \
        >/dev/null 2>&1 </dev/null || true
      end=$EPOCHREALTIME
      cd "$scratch"
      awk -v s="$start" -v e="$end" 'BEGIN {printf "%.4f\n", e - s}' >>"$scratch/t$k"
      cat "$scratch/peak" >>"$scratch/m$k"
    done
  done
  label=$([ "$processors" = all ] && echo "$(nproc) processors" || echo "2 processors")
  echo "four 12-MP uncompressed TIFFs, median of $runs interleaved runs, $label:"
  for ((k = 0; k < ${#kinds[@]}; k++)); do
    IFS='|' read -r name _ _ <<<"${kinds[k]}"
    base=$((k - k % 2))
    t=$(median <"$scratch/t$k")
    m=$(median <"$scratch/m$k")
    top=$(sort -n "$scratch/m$k" | tail -n 1)
    t0=$(median <"$scratch/t$base")
    m0=$(median <"$scratch/m$base")
    top0=$(sort -n "$scratch/m$base" | tail -n 1)
    awk -v n="$name" -v t="$t" -v m="$m" -v t0="$t0" -v m0="$m0" \
      -v top="$top" -v top0="$top0" \
      'BEGIN {printf "  %-20s %.3f s  %.2f x   peak %4.0f MB  %.2f x   largest %4.0f MB  %.2f x\n", n, t, t / t0, m / 1024, m / m0, top / 1024, top / top0}'
  done
done
