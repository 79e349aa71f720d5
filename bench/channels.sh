#!/usr/bin/env bash
# What the value the level is applied to costs, side by side in one run:
# whole runs without a display on four 12-MP photographs (scikit-image's
# coins, rocket, coffee and chelsea, enlarged), interleaved in a new order
# each round, the results of the run before on disk first, on every
# processor and on 2.
#
# On the colour photographs each channel, stain and range finds regions
# of its own, so a run's time holds their labelling too. On twins of the
# photographs whose red is swapped with green or with blue, that channel
# finds the very regions red finds in the photographs; so does DAB on twins
# whose every pixel has the amount of DAB that the photograph's pixel has
# of red, and a range of reds on twins whose pixels of red 100 or more are
# red and the others green; on grey twins (red, green and blue alike)
# every channel and a range of brightness find them too: there the
# difference is the cost of the value alone.
#
#   bash bench/channels.sh BUILD_DIR [EARLIER_OBJCOUNT] [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
earlier=${2:-}
runs=${3:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-channels-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$root/bench/timing.sh"

mkdir "$scratch/colour" "$scratch/grey" "$scratch/green" "$scratch/blue" \
  "$scratch/dab" "$scratch/reds"
/usr/bin/python3 - "$scratch" <<'PY'
import math
import sys
import numpy as np
from PIL import Image
from skimage import color, data

# A colour of each amount of DAB, from a grid of colours.
density = np.array([-math.log10(max(v / 255, 1e-6)) for v in range(256)])
steps = np.arange(0, 256, 3)
r, g, b = np.meshgrid(steps, steps, steps, indexing="ij")
m = color.hed_from_rgb
c = np.maximum(density[r] * m[0, 2] + density[g] * m[1, 2]
               + density[b] * m[2, 2], 0)
amount = np.floor(255 * (1 - 10.0 ** -c) + 0.5).astype(int).ravel()
grid = np.stack([r.ravel(), g.ravel(), b.ravel()], axis=1).astype(np.uint8)
of_amount = np.zeros((256, 3), np.uint8)
of_amount[amount[::-1]] = grid[::-1]
assert len(np.unique(amount)) == 256

for i, src in enumerate([data.coins(), data.rocket(), data.coffee(),
                         data.chelsea()]):
    photo = Image.fromarray(src).convert("RGB").resize((4000, 3000),
                                                       Image.BICUBIC)
    photo.save(f"{sys.argv[1]}/colour/Sample{i}.bmp")
    photo.convert("L").convert("RGB").save(f"{sys.argv[1]}/grey/Sample{i}.bmp")
    r, g, b = photo.split()
    Image.merge("RGB", (g, r, b)).save(f"{sys.argv[1]}/green/Sample{i}.bmp")
    Image.merge("RGB", (b, g, r)).save(f"{sys.argv[1]}/blue/Sample{i}.bmp")
    red = np.asarray(r)
    Image.fromarray(of_amount[red]).save(f"{sys.argv[1]}/dab/Sample{i}.bmp")
    reds = np.zeros(red.shape + (3,), np.uint8)
    reds[..., 0] = np.where(red >= 100, red, 0)
    reds[..., 1] = np.where(red >= 100, 0, red)
    Image.fromarray(reds).save(f"{sys.argv[1]}/reds/Sample{i}.bmp")
PY

names=() programs=() options=() folders=()
add() {  # FOLDER NAME PROGRAM OPTIONS
  folders+=("$1") names+=("$2") programs+=("$3") options+=("$4")
}
for level in 100 auto; do
  add colour "--red $level" "$build/objcount" "--red $level"
  [ -n "$earlier" ] && add colour "--red $level, the build before" "$earlier" "--red $level"
  for channel in green blue grey max hematoxylin dab; do
    add colour "--channel $channel --level $level" "$build/objcount" \
      "--channel $channel --level $level"
  done
done
add colour "--hue 330-30 --saturation 80-255" "$build/objcount" \
  "--hue 330-30 --saturation 80-255"
add colour "--hue 20-200 --brightness 50-255" "$build/objcount" \
  "--hue 20-200 --brightness 50-255"
for level in 100 auto; do
  add green "--channel green --level $level" "$build/objcount" \
    "--channel green --level $level"
  add blue "--channel blue --level $level" "$build/objcount" \
    "--channel blue --level $level"
  add dab "--channel dab --level $level" "$build/objcount" \
    "--channel dab --level $level"
done
add reds "--hue 330-30 --saturation 80-255" "$build/objcount" \
  "--hue 330-30 --saturation 80-255"
add grey "--red 100" "$build/objcount" "--red 100"
for channel in green blue grey max; do
  add grey "--channel $channel --level 100" "$build/objcount" \
    "--channel $channel --level 100"
done
add grey "--brightness 100-255" "$build/objcount" "--brightness 100-255"

count=${#names[@]}
report() {  # FOLDER BASE-NAME [BASE-FOLDER]
  local base p b
  for ((p = 0; p < count; p++)); do
    [ "${folders[p]}" = "${3:-$1}" ] && [ "${names[p]}" = "$2" ] &&
      base=$(median <"$scratch/$p.txt")
  done
  for ((p = 0; p < count; p++)); do
    [ "${folders[p]}" = "$1" ] || continue
    case $2 in *auto) [[ ${names[p]} == *auto* ]] || continue ;;
      *) [[ ${names[p]} == *auto* ]] && continue ;; esac
    b=$(median <"$scratch/$p.txt")
    awk -v a="$base" -v b="$b" -v o="${names[p]}" -v base="$2" \
      'BEGIN {printf "    %-40s %.3f s   %.2f x %s\n", o, b, b / a, base}'
  done
}
for processors in all 0,1; do
  for ((p = 0; p < count; p++)); do : >"$scratch/$p.txt"; done
  for ((r = 0; r < runs; r++)); do
    round_order "$count"
    for p in "${order[@]}"; do
      # shellcheck disable=SC2086 # the options are words
      seconds "$scratch/${folders[p]}" own "$processors" "$p" \
        "${programs[p]}" --no-limit ${options[p]} >>"$scratch/$p.txt"
    done
  done
  label=$([ "$processors" = all ] && echo "$(nproc)" || echo 2)
  echo "objcount --no-limit, median of $runs interleaved runs, $label processors:"
  echo "  four 12-MP colour photographs:"
  report colour "--red 100"
  report colour "--red auto"
  echo "  twins where the channel, the stain or the range finds the regions"
  echo "  red finds in the photographs (red swapped with green, with blue, DAB"
  echo "  of red's amount, red and green by red):"
  for folder in green blue dab reds; do
    report "$folder" "--red 100" colour
    [ "$folder" = reds ] || report "$folder" "--red auto" colour
  done
  echo "  their grey twins, where every value finds red's regions:"
  report grey "--red 100"
done
