#!/usr/bin/env bash
# Fuzzes the loading and analysis of one sample for a bounded time; any
# crash, sanitizer report, leak or time-out fails, and the input that
# caused it is kept in FUZZ_BUILD_DIR/fuzz-artifacts.
#
#   bash fuzz/run.sh FUZZ_BUILD_DIR [SECONDS]
set -euo pipefail

build=$(cd "$1" && pwd)
seconds=${2:-60}
artifacts=$build/fuzz-artifacts  # this run's only
rm -rf "$artifacts"
mkdir "$artifacts"
work=$(mktemp -d "${TMPDIR:-/tmp}/objcount-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/seeds"
"$build/fuzz/make_seeds" "$work/seeds"
# Palette, run-length, OS/2, 16- and 32-bit forms of the colour seed, as
# other programs write them.
seed=$work/seeds/colour.bmp
convert "$seed" -type Palette "BMP3:$work/seeds/palette.bmp"
convert "$seed" -type Palette -compress RLE "BMP3:$work/seeds/rle8.bmp"
convert "$seed" -colorspace Gray -type Bilevel "BMP3:$work/seeds/one-bit.bmp"
convert "$seed" -alpha on "BMP:$work/seeds/bitfields.bmp"
convert "$seed" -colors 16 -compress RLE "BMP3:$work/seeds/rle-16-colours.bmp"
convert "$seed" "BMP2:$work/seeds/os2.bmp"
convert "$seed" -colors 16 "BMP2:$work/seeds/os2-palette.bmp"
convert "$seed" -define bmp:subtype=RGB565 "BMP:$work/seeds/rgb565.bmp"
convert "$seed" -alpha on -define bmp:subtype=ARGB4444 "BMP:$work/seeds/argb4444.bmp"
convert "$work/seeds/grey.bmp" "BMP:$work/seeds/grey-rle8.bmp"

cd "$work"
# Headers may claim up to 2^30 pixels; a million keeps each input's
# pictures within the fuzzer's memory limit.
OPENCV_IO_MAX_IMAGE_PIXELS=1048576 \
  "$build/fuzz/fuzz_sample" -max_total_time="$seconds" -max_len=16384 \
  -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/" \
  corpus seeds
