# Names, not what they point to: a result picture or report whose name is
# a symbolic link, a hard link or a FIFO is replaced by a file of its own,
# and nothing is written through it. Two runs started together in one
# folder: one runs, the other finds the folder taken, and the files are
# whole either way.
. "$(dirname "$0")/common.sh"

reference=$(fresh_folder reference)
run_headless "$reference"
expect_eq "reference run: status" 0 "$RC"

# A file elsewhere, a sample and a FIFO behind result names, and a file
# elsewhere behind the count report's name.
folder=$(fresh_folder links)
echo "a file elsewhere" >"$SCRATCH/elsewhere.txt"
echo "another file elsewhere" >"$SCRATCH/report-elsewhere.txt"
ln -s "$SCRATCH/elsewhere.txt" "$folder/Result0.bmp"
mkfifo "$folder/Result1.bmp"
ln "$folder/Sample3.bmp" "$folder/Result2.bmp"
ln -s "$SCRATCH/report-elsewhere.txt" "$folder/$count_report"
(cd "$folder" && exec timeout -k 5 30 env -u DISPLAY "$OBJCOUNT" </dev/null >/dev/null 2>&1)
expect_eq "links: status" 0 "$?"
expect_same_files "links" "$folder" "$reference"
expect_eq "links: the file elsewhere" "a file elsewhere" "$(cat "$SCRATCH/elsewhere.txt")"
expect_eq "links: the report elsewhere" "another file elsewhere" \
  "$(cat "$SCRATCH/report-elsewhere.txt")"
cmp -s "$folder/Sample3.bmp" "$EXAMPLES/Sample3.bmp" || fail "links: Sample3.bmp was written"

# A folder copied with hard links and run in: the first folder's files
# stay as they were.
first=$(fresh_folder copied-first)
run_headless "$first"
echo "earlier text" >"$first/$gravity_report"
cp "$first/$gravity_report" "$SCRATCH/gravity-before"
"$PICTURE_TOOL" squares 3 "$first/Result1.bmp"
cp "$first/Result1.bmp" "$SCRATCH/result1-before"
cp -al "$first" "$SCRATCH/copied-second"
run_headless "$SCRATCH/copied-second"
expect_eq "hard-linked copy: status" 0 "$RC"
expect_same_files "hard-linked copy" "$SCRATCH/copied-second" "$reference"
cmp -s "$first/$gravity_report" "$SCRATCH/gravity-before" ||
  fail "hard-linked copy: the first folder's centroid report changed"
cmp -s "$first/Result1.bmp" "$SCRATCH/result1-before" ||
  fail "hard-linked copy: the first folder's Result1.bmp changed"

# A sample that is an earlier sample's result picture. Through a symbolic
# link (whether or not the result is there before the run) it is read as
# this run wrote that result, as when the samples are read one at a time:
# never ahead of it. A hard link keeps the file the name held before, since
# a result's name is given a new file rather than written through.
after_result=$(fresh_folder after-result)
cp "$reference/Result1.bmp" "$after_result/Sample2.bmp"
run_headless "$after_result"
expected_line=$(grep '^Sample2.bmp, ' "$after_result/$count_report")
for earlier in none squares; do
  folder=$(fresh_folder "symlinked-$earlier")
  [ "$earlier" = squares ] && "$PICTURE_TOOL" squares 3 "$folder/Result1.bmp"
  ln -sf Result1.bmp "$folder/Sample2.bmp"
  run_headless "$folder"
  expect_eq "Sample2.bmp a link to Result1.bmp ($earlier before): status" 0 "$RC"
  expect_eq "Sample2.bmp a link to Result1.bmp ($earlier before): its line" \
    "$expected_line" "$(grep '^Sample2.bmp, ' "$folder/$count_report")"
done
folder=$(fresh_folder hard-linked-result)
"$PICTURE_TOOL" squares 3 "$folder/Result1.bmp"
rm "$folder/Sample2.bmp"
ln "$folder/Result1.bmp" "$folder/Sample2.bmp"
run_headless "$folder"
expect_eq "Sample2.bmp a hard link to Result1.bmp: its line" "Sample2.bmp, 3" \
  "$(grep '^Sample2.bmp, ' "$folder/$count_report")"
cmp -s "$folder/Result1.bmp" "$reference/Result1.bmp" ||
  fail "Sample2.bmp a hard link to Result1.bmp: Result1.bmp is not this run's"

# Two runs started together, many times: each either runs whole or stops
# at once, before writing anything, for the folder is taken.
folder=$(fresh_folder together)
for try in $(seq 20); do
  for k in 1 2; do
    (cd "$folder" && exec env -u DISPLAY "$OBJCOUNT" </dev/null \
      >"$SCRATCH/out$k" 2>"$SCRATCH/err$k") &
    eval "pid$k=$!"
  done
  ran=0
  for k in 1 2; do
    eval "wait \$pid$k"
    status=$?
    if [ "$status" -eq 0 ]; then
      ran=$((ran + 1))
    else
      expect_eq "together, try $try, run $k: status" 1 "$status"
      expect_eq "together, try $try, run $k: standard output" \
        "another run is using this folder" "$(cat "$SCRATCH/out$k")"
      grep -qx "objcount: another run is using this folder; try again once it has ended" \
        "$SCRATCH/err$k" || fail "together, try $try, run $k: $(cat "$SCRATCH/err$k")"
    fi
  done
  [ "$ran" -ge 1 ] || fail "together, try $try: neither ran"
  expect_same_files "together, try $try" "$folder" "$reference"
  [ -z "$(cd "$folder" && ls -A | grep '^\.')" ] || fail "together, try $try: hidden files left"
done

finish
