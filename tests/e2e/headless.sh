# A complete run without a display: every file written, status 0, and one
# note on standard error.
. "$(dirname "$0")/common.sh"

folder=$(fresh_folder complete)
# Never read: a fifth sample that would stop the run if it were.
echo "not a picture" >"$folder/Sample4.bmp"
run_headless "$folder"
expect_eq "status" 0 "$RC"
expect_eq "standard output" "" "$OUT"
expect_eq "standard error" \
  "objcount: no display; result pictures are saved without being shown" \
  "$(echo "$ERR" | grep -v '^QStandardPaths')"

for n in 0 1 2 3; do
  sample=$("$PICTURE_TOOL" size "$folder/Sample$n.bmp")
  result=$("$PICTURE_TOOL" size "$folder/Result$n.bmp")
  expect_eq "Result$n.bmp size and channels" "${sample% *} 3" "$result"
done
[ -e "$folder/Result4.bmp" ] && fail "a fifth result was written"

expect_eq "count report names" \
  "$count_header|Sample0.bmp|Sample1.bmp|Sample2.bmp|Sample3.bmp" \
  "$(sed 's/, [0-9]*$//' "$folder/$count_report" | paste -sd'|')"
# Every block: name and count, the titles, one line per region, one empty
# line; the counts agree with the count report.
awk -v counts="$(tail -n +2 "$folder/$count_report" | paste -sd' ')" '
  BEGIN { split(counts, c, " "); block = 0; state = "head" }
  state == "head" { block++; split($0, h, ", ");
                    if (h[2] != c[2 * block]) bad = "count of block " block
                    want = h[2]; state = "titles"; next }
  state == "titles" { if ($0 != "Lable, X, Y") bad = "titles"; state = "lines"
                      seen = 0; next }
  state == "lines" && $0 == "" { if (seen != want) bad = "lines of " block
                                 state = "head"; next }
  state == "lines" { seen++; if ($1 != seen ",") bad = "label order"
                     if ($0 !~ /^[0-9]+, [0-9]+, [0-9]+$/) bad = "line " $0 }
  END { if (block != 4 || state != "head") bad = bad " blocks"
        if (bad != "") { print bad; exit 1 } }
' "$folder/$gravity_report" || fail "centroid report layout"

# A display whose server is gone counts as none; the run is the same.
gone=99
while [ -e "/tmp/.X11-unix/X$gone" ] || [ -e "/tmp/.X$gone-lock" ]; do
  gone=$((gone + 1))
done
again=$(fresh_folder display-gone)
run_with_display ":$gone" "$again"
expect_eq "display gone: status" 0 "$RC"
expect_eq "display gone: standard output" "" "$OUT"
echo "$ERR" | grep -qx "objcount: no display; result pictures are saved without being shown" ||
  fail "display gone: no note on standard error"
expect_same_files "display gone" "$folder" "$again"

# The examples have regions in every sample: the run is not trivially empty.
grep -q ', 0$' "$folder/$count_report" && fail "an example without regions"
# Nor does any region cover most of a sample, so there is no hint.
grep -q 'covers' <<<"$ERR" && fail "examples: a light-background hint: $ERR"

# A white square on light grey is one region covering the whole picture:
# standard error says, once, that the background is taken for an object,
# and names the level and the options that would separate it; the
# reports, pictures, status and standard output are those of any run.
folder=$(fresh_folder light)
convert -size 80x60 xc:'rgb(128,128,128)' -fill white -draw 'rectangle 10,10,29,29' \
  -type TrueColor "BMP3:$folder/Sample1.bmp"
run_headless "$folder"
expect_eq "light: status" 0 "$RC"
expect_eq "light: standard output" "" "$OUT"
hint="objcount: Sample1.bmp: region 1 covers 100 % of the picture, so its background is taken for an object; Otsu's method separates this picture at red 129: try objcount --red auto (--dark --red auto where the objects are the darker part)"
expect_eq "light: the hint, once" 1 "$(grep -cxF "$hint" <<<"$ERR")"
expect_eq "light: no other hint" 1 "$(grep -c 'covers' <<<"$ERR")"
grep -qx "Sample1.bmp, 1" "$folder/$count_report" || fail "light: count report"

finish
