# The order of what a run writes, in every way it can end: sample k's
# report lines only after Result(k-1).bmp is complete, Result k only after
# them, and nothing of any sample after a stop, however far later samples
# were read and analysed ahead. Read off the system calls of the run.
. "$(dirname "$0")/common.sh"

command -v strace >/dev/null || { fail "strace is not installed"; finish; }

# The run's writes as events: "L<k>" for sample k's report lines, "O<k>" for
# opening Result<k>.bmp, "T" for cutting a result picture to its length,
# the last step of saving it. With a limit, the run gets that many
# megabytes of address space.
events_of() {  # FOLDER [MEGABYTES]
  (cd "$1" && { [ -z "${2:-}" ] || ulimit -v $(($2 * 1024)); } &&
    env -u DISPLAY strace -f -qq -e signal=none \
      -e trace=openat,write,ftruncate,mmap,brk -o "$SCRATCH/trace" \
      "$OBJCOUNT" </dev/null >/dev/null 2>&1)
  awk '
    /write\([0-9]+, "Sample[0-9]\.bmp, / {
      match($0, /Sample[0-9]/); e = "L" substr($0, RSTART + 6, 1) }
    /openat\(.*"Result[0-9]\.bmp"/ {
      match($0, /Result[0-9]/); e = "O" substr($0, RSTART + 6, 1) }
    /ftruncate\(/ { e = "T" }
    e != "" && e != last { printf "%s ", e; last = e }
    { e = "" }' "$SCRATCH/trace"
}

all="L0 O0 T L1 O1 T L2 O2 T L3 O3 T "
two="L0 O0 T L1 O1 T "

folder=$(fresh_folder complete)
expect_eq "complete run" "$all" "$(events_of "$folder")"

folder=$(fresh_folder missing)
rm "$folder/Sample2.bmp"
expect_eq "Sample2.bmp missing" "$two" "$(events_of "$folder")"

folder=$(fresh_folder limit)
"$PICTURE_TOOL" squares 255 "$folder/Sample2.bmp"
expect_eq "a 255th region in Sample2.bmp" "$two" "$(events_of "$folder")"

folder=$(fresh_folder unreadable-last)
echo "not a picture" >"$folder/Sample3.bmp"
expect_eq "Sample3.bmp not a picture" "L0 O0 T L1 O1 T L2 O2 T " \
  "$(events_of "$folder")"

folder=$(fresh_folder result-unwritable)
mkdir "$folder/Result1.bmp"
expect_eq "Result1.bmp a folder" "L0 O0 T L1 O1 " "$(events_of "$folder")"

folder=$(fresh_folder report-full)
ln -s /dev/full "$folder/$gravity_report"
expect_eq "centroid report on a full disk" "L0 " "$(events_of "$folder")"

# Memory for one sample at a time but not for three: a sample prepared
# ahead runs short and is prepared again alone, and the run writes just
# what it writes with memory to spare. The limit is the lowest at which
# the run completes; it cannot hold three samples' pictures at once.
folder=$(fresh_folder short-of-memory)
for n in 0 1 2 3; do "$PICTURE_TOOL" photo 3000 2000 "$folder/Sample$n.bmp"; done
(cd "$folder" && env -u DISPLAY "$OBJCOUNT" </dev/null >/dev/null 2>&1)
mkdir "$folder/reference"
mv "$folder"/Result?.bmp "$folder"/result*.txt "$folder/reference/"
limit=""
for megabytes in $(seq 60 10 2000); do
  if (ulimit -v $((megabytes * 1024)) && cd "$folder" &&
    env -u DISPLAY "$OBJCOUNT" </dev/null >/dev/null 2>&1); then
    limit=$megabytes
    break
  fi
done
if [ -z "$limit" ]; then
  fail "short of memory: no limit lets the run complete"
else
  expect_eq "short of memory ($limit MB)" "$all" "$(events_of "$folder" "$limit")"
  grep -q "= -1 ENOMEM" "$SCRATCH/trace" ||
    fail "short of memory ($limit MB): memory never ran short"
  for file in "$folder"/reference/*; do
    cmp -s "$file" "$folder/$(basename "$file")" ||
      fail "short of memory ($limit MB): $(basename "$file") differs"
  done
fi

finish
