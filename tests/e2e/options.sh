# The options through whole runs without a display, on small made-up
# pictures: a level of one's own, Otsu's level for each picture, dark
# objects, the smallest area, a grey picture and a picture of one red; the
# reports, the lines on standard error and the status.
. "$(dirname "$0")/common.sh"

require_tools convert

NO_DISPLAY="objcount: no display; result pictures are saved without being shown"

# A folder whose four samples are the picture ImageMagick draws from the
# given arguments.
folder_of() {  # NAME CONVERT-ARGUMENT...
  local folder="$SCRATCH/$1"
  shift
  mkdir -p "$folder"
  convert "$@" "BMP3:$folder/Sample0.bmp" || fail "convert $*"
  for n in 1 2 3; do cp "$folder/Sample0.bmp" "$folder/Sample$n.bmp"; done
  echo "$folder"
}

# The count report's four lines for the same count.
counts() {  # COUNT
  echo "Image file name, number of sample"
  for n in 0 1 2 3; do echo "Sample$n.bmp, $1"; done
}

# The same line on standard error for each sample, after the display's.
each_sample() {  # TEXT-AFTER-THE-NAME
  echo "$NO_DISPLAY"
  for n in 0 1 2 3; do echo "objcount: Sample$n.bmp: $1"; done
}

expect_run() {  # LABEL FOLDER STATUS COUNT EXPECTED-ERR [ARGUMENT...]
  local label=$1 folder=$2 status=$3 count=$4 error=$5
  shift 5
  run_headless "$folder" "$@"
  expect_eq "$label: status" "$status" "$RC"
  expect_eq "$label: counts" "$(counts "$count")" \
    "$(cat "$folder/result(number of samples).txt")"
  expect_eq "$label: standard error" "$error" "$ERR"
}

# Dark squares of 400 and 900 pixels and a one-pixel speck on light grey:
# 8299 pixels of background of 9600, Otsu's threshold 20.
light=$(folder_of light -size 120x80 "xc:rgb(200,200,200)" -fill "rgb(20,20,20)" \
  -draw "rectangle 10,10,29,29" -draw "rectangle 60,20,89,49" \
  -draw "point 100,70" -type truecolor)
background="region 1 covers 86 % of the picture, so its background is taken for an object"
expect_run "light background, no options" "$light" 0 1 \
  "$(each_sample "$background; Otsu's method separates this picture at red 21: try objcount --red auto (--dark --red auto where the objects are the darker part)")"
expect_run "light background, --dark --red auto" "$light" 0 2 \
  "$(each_sample "objects where red is below 21 (Otsu's method)")" --dark --red auto
expect_eq "--dark --red auto: centroids" "Sample0.bmp, 2
Lable, X, Y
1, 19, 19
2, 74, 34" "$(head -n 4 "$light/result(gravity).txt")"
expect_run "light background, --red auto: the objects are the darker part" "$light" 0 1 \
  "$(each_sample "objects where red is 21 or more (Otsu's method)" |
    sed "s/^objcount: \(Sample.\.bmp\): objects.*/&\nobjcount: \1: $background; where the objects are the darker part, try objcount --dark --red auto/")" \
  --red auto
expect_run "--red=100 --dark" "$light" 0 2 "$NO_DISPLAY" --red=100 --dark
expect_run "--min-area=400 --dark --red 100" "$light" 0 1 "$NO_DISPLAY" \
  --min-area=400 --dark --red 100
expect_run "--dark --red 100 --min-area 0: the speck counts" "$light" 0 3 \
  "$NO_DISPLAY" --dark --red 100 --min-area 0
expect_run "--dark --red 250 --min-area 10: all of it counts" "$light" 0 1 \
  "$(each_sample "region 1 covers 100 % of the picture, so its background is taken for an object; Otsu's method separates this picture at red 21: try objcount --dark --red auto --min-area 10 (--red auto --min-area 10 where the objects are the lighter part)")" \
  --dark --red 250 --min-area 10
expect_run "the same, --fill-holes --no-limit: the way out keeps them" "$light" 0 1 \
  "$(each_sample "region 1 covers 100 % of the picture, so its background is taken for an object; Otsu's method separates this picture at red 21: try objcount --dark --red auto --min-area 10 --fill-holes --no-limit (--red auto --min-area 10 --fill-holes --no-limit where the objects are the lighter part)")" \
  --dark --red 250 --min-area 10 --fill-holes --no-limit
expect_run "--dark --red 21: red below 21" "$light" 0 2 "$NO_DISPLAY" --dark --red 21
expect_run "--dark --red 20: red below 20, none" "$light" 0 0 "$NO_DISPLAY" --dark --red 20

# A grey picture: two light discs on grey 90, the grey level standing in
# for red.
grey=$(folder_of grey -size 120x80 "xc:rgb(90,90,90)" +antialias -fill "rgb(200,200,200)" \
  -draw "circle 30,40 30,25" -draw "circle 90,40 90,30" -type palette)
expect_eq "the grey picture has one channel" "120 80 1" \
  "$("$PICTURE_TOOL" size "$grey/Sample0.bmp")"
expect_run "grey, --red auto" "$grey" 0 2 \
  "$(each_sample "objects where red is 91 or more (Otsu's method)")" --red auto
expect_run "grey, --red 91" "$grey" 0 2 "$NO_DISPLAY" --red 91
expect_run "grey, --red 90: the background counts" "$grey" 0 1 \
  "$(each_sample "region 1 covers 100 % of the picture, so its background is taken for an object; Otsu's method separates this picture at red 91: try objcount --red auto (--dark --red auto where the objects are the darker part)")" \
  --red 90

# One red all over: nothing to separate.
flat=$(folder_of flat -size 60x40 "xc:rgb(77,9,5)" -type truecolor)
expect_run "one red, --red auto" "$flat" 0 0 \
  "$(each_sample "red is one value all over; Otsu's method has nothing to separate, so there are no objects")" \
  --red auto
expect_run "one red, --dark --red auto" "$flat" 0 0 \
  "$(each_sample "red is one value all over; Otsu's method has nothing to separate, so there are no objects")" \
  --dark --red auto
expect_run "one red, no options" "$flat" 0 1 \
  "$(each_sample "region 1 covers 100 % of the picture, so its background is taken for an object; its red is one value all over, so no level separates it")"

# Blue nuclei on black, whose red is 0: counted in blue, at a level of
# their own or Otsu's.
nuclei=$(folder_of nuclei -size 120x80 xc:black +antialias -fill "rgb(0,10,180)" \
  -draw "circle 30,40 30,28" -draw "circle 85,35 85,25" -type truecolor)
expect_run "blue nuclei, no options" "$nuclei" 0 0 "$NO_DISPLAY"
expect_run "blue nuclei, --channel blue --level auto" "$nuclei" 0 2 \
  "$(each_sample "objects where blue is 1 or more (Otsu's method)")" \
  --channel blue --level auto
expect_run "blue nuclei, --channel max --level 100" "$nuclei" 0 2 \
  "$NO_DISPLAY" --channel max --level 100
expect_run "blue nuclei, a range of blue hues" "$nuclei" 0 2 "$NO_DISPLAY" \
  --hue 200-260 --saturation 128-255
expect_run "blue nuclei, a range of red hues" "$nuclei" 0 0 "$NO_DISPLAY" \
  --hue 330-30

# Yellow squares on red: red is one value all over, and the hint names
# the channel that parts them.
yellow=$(folder_of yellow -size 120x80 "xc:rgb(200,30,30)" -fill "rgb(200,220,30)" \
  -draw "rectangle 10,10,29,29" -draw "rectangle 60,20,89,49" -type truecolor)
expect_run "yellow on red, no options" "$yellow" 0 1 \
  "$(each_sample "region 1 covers 100 % of the picture, so its background is taken for an object; its red is one value all over, so no level separates it; under green, Otsu's level 31 leaves no region over half the picture: try objcount --channel green --level auto")"
expect_run "yellow on red, the way out" "$yellow" 0 2 \
  "$(each_sample "objects where green is 31 or more (Otsu's method)")" \
  --channel green --level auto

# At 16 bits, where green's level leaves its background over half the
# picture and blue parts it: the hint counts every value of the histogram.
deep="$SCRATCH/deep-hint"
mkdir -p "$deep"
convert -size 120x80 "xc:rgb(200,230,20)" -fill "rgb(200,40,220)" \
  -draw "rectangle 10,10,29,29" -draw "rectangle 60,20,89,49" -type truecolor \
  -depth 16 "PNG48:$deep/h.png" || fail "convert a 16-bit picture"
run_headless "$deep" h.png
expect_eq "16 bits, the hint at blue" "$NO_DISPLAY
objcount: h.png: region 1 covers 100 % of the picture, so its background is taken for an object; its red is one value all over, so no level separates it; under blue, Otsu's level 5141 leaves no region over half the picture: try objcount --channel blue --level auto" "$ERR"

# A stain needs colours: a grey picture stops the run, or is left out.
run_headless "$grey" --channel dab --level 20
expect_eq "grey, a stain: status" 1 "$RC"
expect_eq "grey, a stain: the stop" "Sample0.bmp: a grey picture, with no dab to measure" "$OUT"
expect_eq "grey, a stain: why" "objcount: Sample0.bmp: a grey picture has no colours to tell a stain by; --channel dab counts colour pictures" "$ERR"
# Black holds the most of DAB, the nuclei less.
cp "$nuclei/Sample0.bmp" "$grey/Sample2.bmp"
run_headless "$grey" --channel dab --level 250 --dark --keep-going
expect_eq "grey, a stain, --keep-going: status" 1 "$RC"
expect_eq "grey, a stain, --keep-going: the colour picture counted" \
  "Image file name, number of sample
Sample2.bmp, 2" "$(cat "$grey/result(number of samples).txt")"
expect_eq "grey, a stain, --keep-going: left out" 3 \
  "$(grep -c "a grey picture has no colours to tell a stain by; --channel dab counts colour pictures; left out" <<<"$ERR")"
run_headless "$grey" --channel dab --level 250 --dark --keep-going \
  --summary summary.csv
# The nuclei's pixels, counted apart: all that is not black.
nuclei_row=$(/usr/bin/python3 -c '
import sys
import numpy as np
from PIL import Image
pixels = np.asarray(Image.open(sys.argv[1]).convert("RGB"))
area = int(np.count_nonzero(pixels.any(axis=2)))
print(f"Sample2.bmp,2,{area},{area / 2:.3f},{area / pixels[..., 0].size:.6f},dab,250,1,120,80")
' "$nuclei/Sample0.bmp")
expect_eq "grey, a stain, --keep-going: the summary" \
  "picture,count,total_area,mean_area,area_fraction,channel,level,dark,width,height
$nuclei_row" "$(cat "$grey/summary.csv")"
cp "$grey/Sample0.bmp" "$grey/Sample2.bmp"
expect_run "grey, --channel green: its level" "$grey" 0 2 "$NO_DISPLAY" \
  --channel green --level 91
expect_run "grey, --hue: no hue" "$grey" 0 0 "$NO_DISPLAY" --hue 0-360
expect_run "grey, --brightness" "$grey" 0 2 "$NO_DISPLAY" --brightness 150-255

# 300 pixels apart from each other on black: with every region counted,
# the 255th is the limit.
draws=()
for k in $(seq 0 299); do draws+=(-draw "point $((k % 30 * 2)),$((k / 30 * 2))"); done
specks=$(folder_of specks -size 60x40 xc:black -fill "rgb(200,0,0)" "${draws[@]}" \
  -type truecolor)
run_headless "$specks" --min-area 0
expect_eq "--min-area 0: status" 1 "$RC"
expect_eq "--min-area 0: the limit" "limit" "$OUT"
expect_eq "--min-area 0: why" \
  "objcount: Sample0.bmp: more than 254 regions of over 0 pixels (--no-limit counts them all)" \
  "$(tail -n 1 <<<"$ERR")"
run_headless "$specks"
expect_eq "specks, no options: status" 0 "$RC"
expect_eq "specks, no options: counts" "$(counts 0)" \
  "$(cat "$specks/result(number of samples).txt")"
run_headless "$specks" --min-area 0 --no-limit
expect_eq "--min-area 0 --no-limit: status" 0 "$RC"
expect_eq "--min-area 0 --no-limit: counts" "$(counts 300)" \
  "$(cat "$specks/result(number of samples).txt")"
expect_eq "--min-area 0 --no-limit: the 300th" "300, 58, 18" \
  "$(sed -n 302p "$specks/result(gravity).txt")"

# Result pictures as PNG decode to the BMPs' very pixels, in a file of a
# fraction of their size; with none, none is written and the reports are
# the same.
results=$(fresh_folder results)
run_headless "$results" --red auto
mkdir "$results/bmp"
mv "$results"/Result?.bmp "$results/result(number of samples).txt" \
  "$results/result(gravity).txt" "$results/bmp/"
run_headless "$results" --red auto --results png
expect_eq "--results png: status" 0 "$RC"
/usr/bin/python3 - "$results" <<'PYTHON' || fail "--results png: not the BMPs' pixels"
import os, sys
import numpy as np
from PIL import Image
folder = sys.argv[1]
for n in range(4):
    bmp = os.path.join(folder, "bmp", f"Result{n}.bmp")
    png = os.path.join(folder, f"Result{n}.png")
    same = np.array_equal(np.asarray(Image.open(bmp).convert("RGB")),
                          np.asarray(Image.open(png).convert("RGB")))
    small = os.path.getsize(png) * 10 < os.path.getsize(bmp)
    assert same and small, (n, same, small)
PYTHON
for report in "result(number of samples).txt" "result(gravity).txt"; do
  cmp -s "$results/$report" "$results/bmp/$report" || fail "--results png: $report"
done
rm "$results"/Result?.png
run_headless "$results" --red auto --results none
expect_eq "--results none: status" 0 "$RC"
[ -z "$(cd "$results" && ls Result* 2>/dev/null)" ] || fail "--results none: result pictures written"
for report in "result(number of samples).txt" "result(gravity).txt"; do
  cmp -s "$results/$report" "$results/bmp/$report" || fail "--results none: $report"
done

# Results named after their pictures, whatever their places.
run_headless "$results" --red auto --results-by-name --results png Sample2.bmp Sample0.bmp
expect_eq "--results-by-name: status" 0 "$RC"
expect_eq "--results-by-name: the results" "Sample0.result.png Sample2.result.png" \
  "$(cd "$results" && echo *.result.*)"
cmp -s <(/usr/bin/python3 -c 'import sys; from PIL import Image; sys.stdout.buffer.write(Image.open(sys.argv[1]).convert("RGB").tobytes())' "$results/Sample2.result.png") \
  <(/usr/bin/python3 -c 'import sys; from PIL import Image; sys.stdout.buffer.write(Image.open(sys.argv[1]).convert("RGB").tobytes())' "$results/bmp/Result2.bmp") ||
  fail "--results-by-name: Sample2.result.png is not Sample2.bmp's result"

# Every output in a folder of its own, made with its parents, which the
# run locks and sweeps of a killed run's hidden files; the working folder
# as it was. Another run may use another folder meanwhile.
output=$(fresh_folder output)
mkdir -p "$output/out/a"
: >"$output/out/a/.objcount-1-1.part"
: >"$output/.objcount-1-1.part"
run_headless "$output" --red auto --output out/a --table t.csv --summary s.csv \
  --results png
expect_eq "--output: status" 0 "$RC"
expect_eq "--output: the files" "Result0.png Result1.png Result2.png Result3.png result(gravity).txt result(number of samples).txt s.csv t.csv" \
  "$(cd "$output/out/a" && LC_ALL=C ls -A | tr '\n' ' ' | sed 's/ $//')"
expect_eq "--output: the working folder" ".objcount-1-1.part Sample0.bmp Sample1.bmp Sample2.bmp Sample3.bmp out" \
  "$(cd "$output" && LC_ALL=C ls -A | tr '\n' ' ' | sed 's/ $//')"
cmp -s "$output/out/a/result(gravity).txt" "$results/bmp/result(gravity).txt" ||
  fail "--output: the centroid report differs from the run's in its folder"
flock "$output/out/a" sleep 5 &
holder=$!
sleep 0.5
run_headless "$output" --output out/a
expect_eq "--output, locked: status" 1 "$RC"
expect_eq "--output, locked: the stop" "another run is using this folder" "$OUT"
run_headless "$output" --output out/b
expect_eq "--output, another folder meanwhile: status" 0 "$RC"
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true

# The table in a folder of its own. A stop leaves the rows of the samples
# counted before it, as the reports keep their lines.
stopped=$(fresh_folder table-stop)
"$PICTURE_TOOL" squares 255 "$stopped/Sample2.bmp"
mkdir "$stopped/out"
run_headless "$stopped" --table out/objects.csv --summary out/summary.csv
expect_eq "table, a stop at Sample2.bmp: status" 1 "$RC"
expect_eq "summary, a stop at Sample2.bmp: pictures" "picture
Sample0.bmp
Sample1.bmp" "$(cut -d, -f1 "$stopped/out/summary.csv")"
expect_eq "table, a stop at Sample2.bmp: pictures" "picture
Sample0.bmp
Sample1.bmp" "$(cut -d, -f1 "$stopped/out/objects.csv" | uniq)"
rows_of() {  # FOLDER SAMPLE
  grep -c "^$2," "$1/out/objects.csv"
}
expect_eq "table, a stop: Sample1.bmp's rows" \
  "$(sed -n 's/^Sample1.bmp, //p' "$stopped/$count_report")" \
  "$(rows_of "$stopped" Sample1.bmp)"
run_headless "$stopped" --table out/objects.csv --no-limit
expect_eq "table, --no-limit: status" 0 "$RC"
expect_eq "table, --no-limit: Sample2.bmp's rows" 255 \
  "$(rows_of "$stopped" Sample2.bmp)"
[ -z "$(find "$stopped" -name '.objcount-*')" ] || fail "table: hidden files left"

# A table that cannot be made stops the run before the reports are
# replaced.
unmade=$(fresh_folder table-unmade)
run_headless "$unmade" --table missing/objects.csv
expect_eq "table unmade: status" 1 "$RC"
expect_eq "table unmade: message" "file open error!!" "$OUT"
expect_eq "table unmade: why" \
  "objcount: missing/objects.csv: No such file or directory" "$ERR"
expect_eq "table unmade: files" "Sample0.bmp Sample1.bmp Sample2.bmp Sample3.bmp" \
  "$(cd "$unmade" && echo *)"

finish
