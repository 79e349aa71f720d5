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
# finds the very regions red finds in the photographs; on grey twins (red,
# green and blue alike) so does every channel and a range of brightness:
# there the difference is the cost of the value alone.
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

mkdir "$scratch/colour" "$scratch/grey" "$scratch/green" "$scratch/blue"
/usr/bin/python3 - "$scratch" <<'PY'
import sys
from PIL import Image
from skimage import data
for i, src in enumerate([data.coins(), data.rocket(), data.coffee(),
                         data.chelsea()]):
    photo = Image.fromarray(src).convert("RGB").resize((4000, 3000),
                                                       Image.BICUBIC)
    photo.save(f"{sys.argv[1]}/colour/Sample{i}.bmp")
    photo.convert("L").convert("RGB").save(f"{sys.argv[1]}/grey/Sample{i}.bmp")
    r, g, b = photo.split()
    Image.merge("RGB", (g, r, b)).save(f"{sys.argv[1]}/green/Sample{i}.bmp")
    Image.merge("RGB", (b, g, r)).save(f"{sys.argv[1]}/blue/Sample{i}.bmp")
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
done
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
  echo "  twins with red swapped with green, and with blue: the channel finds"
  echo "  the regions red finds in the photographs"
  for folder in green blue; do
    report "$folder" "--red 100" colour
    report "$folder" "--red auto" colour
  done
  echo "  their grey twins, where every value finds red's regions:"
  report grey "--red 100"
done
