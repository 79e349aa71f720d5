# Touching objects parted on every thread at once: a run with --split on
# four photograph-like pictures (E2E_RUN_SIZE, as WIDTHxHEIGHT), whose
# regions reach across the strips each pass is cut into, ends well, counts
# every picture, and finds just what a run on one processor finds, in one
# strip a picture. Run under ThreadSanitizer, whose reports fail it.
. "$(dirname "$0")/common.sh"

size=${E2E_RUN_SIZE:-2000x1500}
folder="$SCRATCH/split"
mkdir -p "$folder"
for i in 0 1 2 3; do
  "$PICTURE_TOOL" photo "${size%x*}" "${size#*x}" "$folder/Sample$i.bmp" ||
    fail "picture $i not made"
done
run_headless "$folder" --red auto --split --no-limit --table t.csv
expect_eq "status" 0 "$RC"
expect_eq "pictures counted" 5 "$(wc -l <"$folder/$count_report")"
alone="$SCRATCH/one-processor"
mkdir -p "$alone"
ln "$folder"/Sample?.bmp "$alone"/
(cd "$alone" && env -u DISPLAY taskset -c 0 "$OBJCOUNT" --red auto --split \
  --no-limit --table t.csv </dev/null >/dev/null 2>&1)
expect_eq "one processor: status" 0 "$?"
for file in "$count_report" "$gravity_report" t.csv Result0.bmp Result1.bmp \
  Result2.bmp Result3.bmp; do
  cmp -s "$folder/$file" "$alone/$file" ||
    fail "$file differs from a run on one processor"
done
finish
