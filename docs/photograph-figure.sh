#!/usr/bin/env bash
# Makes docs/photograph.png: ImageMagick's built-in photograph of a rose,
# enlarged four times, beside the result pictures objcount makes of it
# without options and with --red auto.
#   bash docs/photograph-figure.sh [OBJCOUNT]   (default: build/objcount)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
objcount=$(realpath "${1:-$root/build/objcount}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert rose: -scale 400% -type truecolor "BMP3:$work/Sample0.bmp"
for n in 1 2 3; do cp "$work/Sample0.bmp" "$work/Sample$n.bmp"; done
# Runs objcount with the given options, keeps Result0.bmp as NAME.bmp and
# prints Sample0.bmp's count.
count() {  # NAME OPTION...
  local name=$1
  shift
  (cd "$work" && DISPLAY= "$objcount" "$@" 2>/dev/null && mv Result0.bmp "$name.bmp")
  sed -n 's/^Sample0.bmp, //p' "$work/result(number of samples).txt"
}
regions() { [ "$1" = 1 ] && echo "1 region" || echo "$1 regions"; }
default=$(regions "$(count default)")
auto=$(regions "$(count auto --red auto)")
label() {  # FILE TEXT
  convert "$1" -background white -fill black -pointsize 15 \
    label:"$2" -gravity center -append "$1.png"
}
label "$work/Sample0.bmp" "Sample0.bmp"
label "$work/default.bmp" "objcount: $default"
label "$work/auto.bmp" "objcount --red auto: $auto"
convert "$work/Sample0.bmp.png" "$work/default.bmp.png" "$work/auto.bmp.png" \
  -bordercolor white -border 4 +append "$root/docs/photograph.png"
