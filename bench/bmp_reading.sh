#!/usr/bin/env bash
# What reading a sample costs, by kind of BMP, on 12-MP pictures made from
# scikit-image's coins enlarged: a grey photograph in RLE8 as ImageMagick
# writes it beside its uncompressed twin (RLE8 should take at most twice as
# long), and the kinds read before the program had a reader of its own
# (24 bits, 8 bits uncompressed), beside an earlier build's reading of them
# when its folder is named.
#
#   bash bench/bmp_reading.sh BUILD [EARLIER_BUILD] [ROUNDS]
set -euo pipefail
build=$(cd "$1" && pwd)
earlier=${2:-}
rounds=${3:-15}
work=$(mktemp -d "${TMPDIR:-/tmp}/objcount-bench-bmp-XXXXXX")
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 -c "
from skimage import data
from PIL import Image
Image.fromarray(data.coins()).resize((4000, 3000), Image.BICUBIC).save('$work/coins.png')
Image.fromarray(data.coffee()).resize((4000, 3000), Image.BICUBIC).save('$work/coffee.png')
"
convert "$work/coins.png" "BMP:$work/grey-rle8.bmp"
convert "$work/coins.png" -compress none "BMP3:$work/grey-8bit.bmp"
convert "$work/coffee.png" "BMP3:$work/colour-24bit.bmp"
files=("$work/grey-rle8.bmp" "$work/grey-8bit.bmp" "$work/colour-24bit.bmp")
sync
echo "median of $rounds reads, this build:"
"$build/bench/bench_reading" "$rounds" "${files[@]}" | sed "s#$work/##" | tee "$work/now.txt"
rle=$(awk '/grey-rle8/ {print $2}' "$work/now.txt")
plain=$(awk '/grey-8bit/ {print $2}' "$work/now.txt")
awk -v r="$rle" -v p="$plain" 'BEGIN { printf "RLE8 / uncompressed: %.2f\n", r / p }'
if [ -n "$earlier" ] && [ -x "$earlier/bench/bench_reading" ]; then
  echo "the earlier build (uncompressed kinds):"
  "$earlier/bench/bench_reading" "$rounds" "${files[@]:1}" | sed "s#$work/##"
fi
