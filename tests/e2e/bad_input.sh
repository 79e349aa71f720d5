# Sample files of every kind the reader may meet, each as Sample1.bmp: it is
# either processed like any valid picture or stops the run in order, with
# Sample0 complete and nothing of Sample1 written.
. "$(dirname "$0")/common.sh"

MADE=$SCRATCH/made
mkdir -p "$MADE"

# White and red boxes of 400 pixels, which count, and a blue one, which
# does not, on black: two regions in colour and in grey alike (red's grey
# level is above the threshold, blue's below).
convert -size 200x100 xc:black -fill white -draw "rectangle 10,10 29,29" \
  -fill red -draw "rectangle 50,10 69,29" \
  -fill blue -draw "rectangle 90,10 109,29" "$MADE/boxes.png"
# The same with forty dark shades below the threshold, so that a palette
# needs eight bits.
shades=()
for i in $(seq 0 39); do
  shades+=(-fill "rgb($i,$((i / 2)),0)"
    -draw "rectangle $((i * 5)),90 $((i * 5 + 4)),99")
done
convert "$MADE/boxes.png" "${shades[@]}" "$MADE/shaded.png"
convert -size 200x100 xc:black -fill white \
  -draw "rectangle 10,10 29,29 rectangle 50,10 69,29" "$MADE/white.png"
convert -size 200x100 xc:black -fill red \
  -draw "rectangle 10,10 29,29 rectangle 50,10 69,29" "$MADE/red.png"

# NAME, then how to make it into the file given as $1.
make_case() {
  local file=$2
  case $1 in
    zero-bytes) : >"$file" ;;
    text) echo "plain text, not a picture" >"$file" ;;
    truncated) head -c 30000 "$EXAMPLES/Sample0.bmp" >"$file" ;;
    directory) mkdir "$file" ;;
    header-30000) "$PICTURE_TOOL" header 30000 30000 "$file" ;;
    header-40000) "$PICTURE_TOOL" header 40000 40000 "$file" ;;
    png-16-bit) convert -size 80x60 xc:red -depth 16 "PNG48:$file" ;;
    tiff-float)
      convert -size 80x60 xc:red -depth 32 -define quantum:format=floating-point \
        "TIFF:$file"
      ;;
    palette-1-grey) convert "$MADE/white.png" -type Bilevel "BMP3:$file" ;;
    palette-1-colour) convert "$MADE/red.png" -colors 2 -type Palette "BMP3:$file" ;;
    palette-4-grey) convert "$MADE/boxes.png" -colorspace Gray -type Palette "BMP3:$file" ;;
    palette-4-colour) convert "$MADE/boxes.png" -type Palette "BMP3:$file" ;;
    palette-8-grey) convert "$MADE/shaded.png" -colorspace Gray -type Palette "BMP3:$file" ;;
    palette-8-colour) convert "$MADE/shaded.png" -type Palette "BMP3:$file" ;;
    rle8) convert "$MADE/boxes.png" -type Palette -compress RLE "BMP3:$file" ;;
    rle8-cut-short)
      convert "$MADE/boxes.png" -type Palette -compress RLE "BMP3:$file"
      truncate -s -2 "$file"
      ;;
    bmp-32-bit) convert "$MADE/boxes.png" -alpha on "BMP:$file" ;;
    width-1) convert -size 1x120 xc:white "BMP3:$file" ;;
    height-1) convert -size 120x1 xc:white "BMP3:$file" ;;
    width-61 | width-62 | width-63)
      convert -size "${1#width-}x40" xc:black -fill white \
        -draw "rectangle 10,10 29,29" "BMP3:$file"
      ;;
  esac
}

# NAME | what the run gives: a count of regions, or the stop line | the
# cause standard error gives for a stop
unreadable="not a picture the reader understands"
cases="
zero-bytes       | not found image!                | $unreadable
text             | not found image!                | $unreadable
truncated        | not found image!                | a BMP cut short: the file ends before its last row
directory        | not found image!                | a folder, not a picture
header-30000     | not found image!                | a BMP cut short: the file ends before its last row
header-40000     | not found image!                | a picture of 40000 x 40000 pixels, beyond the size limits of the reader
rle8-cut-short   | not found image!                | RLE data that ends before its end-of-picture
png-16-bit       | 1 |
tiff-float       | Sample1.bmp: not an 8- or 16-bit image |
palette-1-grey   | 2 |
palette-1-colour | 2 |
palette-4-grey   | 2 |
palette-4-colour | 2 |
palette-8-grey   | 2 |
palette-8-colour | 2 |
rle8             | 2 |
bmp-32-bit       | 2 |
width-1          | 1 |
height-1         | 1 |
width-61         | 1 |
width-62         | 1 |
width-63         | 1 |
"

trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }

while IFS='|' read -r name expected cause; do
  name=$(trim "$name")
  [ -z "$name" ] && continue
  expected=$(trim "$expected")
  cause=$(trim "$cause")
  folder=$(fresh_folder "$name")
  rm "$folder/Sample1.bmp"
  make_case "$name" "$folder/Sample1.bmp"
  run_headless "$folder"
  if [[ $expected =~ ^[0-9]+$ ]]; then
    expect_eq "$name: status" 0 "$RC"
    expect_eq "$name: output" "" "$OUT"
    grep -qx "Sample1.bmp, $expected" "$folder/$count_report" ||
      fail "$name: count $expected not reported"
    read -r w h _ < <("$PICTURE_TOOL" size "$folder/Sample1.bmp")
    expect_eq "$name: result picture" "$w $h 3" \
      "$("$PICTURE_TOOL" size "$folder/Result1.bmp")"
  else
    expect_eq "$name: status" 1 "$RC"
    expect_eq "$name: message" "$expected" "$OUT"
    if [ -n "$cause" ]; then
      grep -qx "objcount: Sample1.bmp: $cause" <<<"$ERR" ||
        fail "$name: standard error lacks the cause [$cause]: $ERR"
    fi
    # The program says it in its own words; the decoder's are not repeated.
    grep -q "imread_\|imdecode_" <<<"$ERR" &&
      fail "$name: the decoder's own complaint on standard error: $ERR"
    expect_complete_before "$folder" 1
  fi
done <<<"$cases"

finish
