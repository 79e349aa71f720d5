# The order of what a run writes, in every way it can end: sample k's
# report lines only after Result(k-1).bmp is complete, Result k only after
# them, and nothing of any sample after a stop, however far later samples
# were read and analysed ahead. Read off the system calls of the run.
. "$(dirname "$0")/common.sh"

require_tools strace

all="L0 O0 T L1 O1 T L2 O2 T L3 O3 T "
two="L0 O0 T L1 O1 T "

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
expect_eq "Sample3.bmp not a picture" "L0 O0 T L1 O1 T L2 O2 T " \
  "$(headless_events "$folder")"

folder=$(fresh_folder result-unwritable)
mkdir "$folder/Result1.bmp"
expect_eq "Result1.bmp a folder" "L0 O0 T L1 O1 " "$(headless_events "$folder")"

folder=$(fresh_folder report-full)
ln -s /dev/full "$folder/$gravity_report"
expect_eq "centroid report on a full disk" "L0 " "$(headless_events "$folder")"

finish
