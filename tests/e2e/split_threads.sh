# Touching objects parted on every thread at once: a run with --split on
# four photograph-like pictures (E2E_RUN_SIZE, as WIDTHxHEIGHT), whose
# regions reach across the strips each pass is cut into, ends well and
# counts every picture. Run under ThreadSanitizer, whose reports fail it.
. "$(dirname "$0")/common.sh"

size=${E2E_RUN_SIZE:-2000x1500}
folder="$SCRATCH/split"
mkdir -p "$folder"
for i in 0 1 2 3; do
  "$PICTURE_TOOL" photo "${size%x*}" "${size#*x}" "$folder/Sample$i.bmp" ||
    fail "picture $i not made"
done
run_headless "$folder" --red auto --split --no-limit
expect_eq "status" 0 "$RC"
expect_eq "pictures counted" 5 "$(wc -l <"$folder/$count_report")"
finish
