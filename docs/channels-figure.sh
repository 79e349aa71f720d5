#!/usr/bin/env bash
# Makes docs/channels.png: scikit-image's immunohistochemistry picture
# (brown DAB among blue hematoxylin) beside the result pictures objcount
# makes of it under --channel dab and --channel hematoxylin, each at
# Otsu's level, shown at half size.
#   bash docs/channels-figure.sh [OBJCOUNT]   (default: build/objcount)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
objcount=$(realpath "${1:-$root/build/objcount}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work" <<'PY'
import sys
from PIL import Image
from skimage import data
picture = Image.fromarray(data.immunohistochemistry())
for n in range(4):
    picture.save(f"{sys.argv[1]}/Sample{n}.bmp")
PY
# Runs objcount with the given options, keeps Result0.bmp as NAME.bmp and
# prints Sample0.bmp's count.
count() {  # NAME OPTION...
  local name=$1
  shift
  (cd "$work" && DISPLAY= "$objcount" "$@" 2>/dev/null && mv Result0.bmp "$name.bmp")
  sed -n 's/^Sample0.bmp, //p' "$work/result(number of samples).txt"
}
dab=$(count dab --channel dab --level auto)
hematoxylin=$(count hematoxylin --channel hematoxylin --level auto)
label() {  # FILE TEXT
  convert "$1" -resize 50% -background white -fill black -pointsize 14 \
    label:"$2" -gravity center -append "$1.png"
}
label "$work/Sample0.bmp" "ihc.png"
label "$work/dab.bmp" "--channel dab --level auto: $dab"
label "$work/hematoxylin.bmp" "--channel hematoxylin --level auto: $hematoxylin"
convert "$work/Sample0.bmp.png" "$work/dab.bmp.png" "$work/hematoxylin.bmp.png" \
  -bordercolor white -border 4 +append -colors 128 "$root/docs/channels.png"
