# The order in which a run names what it writes, in every way it can end:
# sample k's report lines only after Result(k-1).bmp has its name, Result
# k only after them, and nothing of any sample after a stop, however far
# later samples were read, analysed and written ahead. Read off the system
# calls of the run.
. "$(dirname "$0")/common.sh"

require_tools strace

all="L0 R0 L1 R1 L2 R2 L3 R3 "
two="L0 R0 L1 R1 "

folder=$(fresh_folder complete)
expect_eq "complete run" "$all" "$(headless_events "$folder")"

folder=$(fresh_folder missing)
rm "$folder/Sample2.bmp"
expect_eq "Sample2.bmp missing" "$two" "$(headless_events "$folder")"

folder=$(fresh_folder limit)
"$PICTURE_TOOL" squares 255 "$folder/Sample2.bmp"
expect_eq "a 255th region in Sample2.bmp" "$two" "$(headless_events "$folder")"

folder=$(fresh_folder unreadable-last)
echo "not a picture" >"$folder/Sample3.bmp"
expect_eq "Sample3.bmp not a picture" "L0 R0 L1 R1 L2 R2 " \
  "$(headless_events "$folder")"

folder=$(fresh_folder result-unwritable)
mkdir "$folder/Result1.bmp"
expect_eq "Result1.bmp a folder" "L0 R0 L1 " "$(headless_events "$folder")"

folder=$(fresh_folder report-unwritable)
mkdir "$folder/$gravity_report"
expect_eq "centroid report a folder" "" "$(headless_events "$folder")"

finish
