# The run's stops: message on standard output, status 1, earlier samples
# complete and nothing of the failing sample written.
. "$(dirname "$0")/common.sh"

# A missing sample.
folder=$(fresh_folder missing)
rm "$folder/Sample2.bmp"
run_headless "$folder"
expect_eq "missing: status" 1 "$RC"
expect_eq "missing: message" "not found image!" "$OUT"
grep -qx "objcount: Sample2.bmp: no such file" <<<"$ERR" ||
  fail "missing: no cause on standard error: $ERR"
expect_complete_before "$folder" 2
grep -q "name them" <<<"$ERR" && fail "missing: advice on naming pictures"

# A folder without the samples: the advice to name the pictures, after
# the stop.
folder=$(fresh_folder no-samples)
rm "$folder"/Sample?.bmp
run_headless "$folder"
expect_eq "no samples: message" "not found image!" "$OUT"
expect_eq "no samples: why, then what to do" "objcount: Sample0.bmp: no such file
objcount: without PICTUREs, objcount counts Sample0.bmp ... Sample3.bmp of this folder; to count other pictures, name them, as in objcount photos/*.jpg" \
  "$(grep -v "no display" <<<"$ERR")"

# A 255th region.
folder=$(fresh_folder limit)
"$PICTURE_TOOL" squares 255 "$folder/Sample1.bmp"
run_headless "$folder"
expect_eq "limit: status" 1 "$RC"
expect_eq "limit: message" "limit" "$OUT"
grep -qx "objcount: Sample1.bmp: more than 254 regions of over 50 pixels (--no-limit counts them all)" \
  <<<"$ERR" || fail "limit: no cause on standard error: $ERR"
expect_complete_before "$folder" 1
# 254 regions pass.
"$PICTURE_TOOL" squares 254 "$folder/Sample1.bmp"
run_headless "$folder"
expect_eq "254 regions: status" 0 "$RC"
grep -qx "Sample1.bmp, 254" "$folder/$count_report" || fail "254 not counted"

# A program copied without its modules: plain BMPs are still read, a PNG
# (the program's own decoders) or a PPM (the library's reader) stops the
# run with the reason, and nothing aborts.
mkdir "$SCRATCH/lone" && cp "$OBJCOUNT" "$SCRATCH/lone/objcount"
for kind in PNG:objcount-decoders.so PPM:objcount-reader.so; do
  folder=$(fresh_folder "no-modules-${kind%%:*}")
  convert "$EXAMPLES/Sample1.bmp" "${kind%%:*}:$folder/Sample1.bmp"
  (cd "$folder" && env -u DISPLAY "$SCRATCH/lone/objcount" </dev/null \
    >stdout.txt 2>stderr.txt)
  expect_eq "no modules, ${kind%%:*}: status" 1 "$?"
  expect_eq "no modules, ${kind%%:*}: message" "not found image!" \
    "$(cat "$folder/stdout.txt")"
  grep -qx "objcount: Sample1.bmp: the picture reader cannot be loaded (${kind#*:} is not installed beside objcount)" \
    "$folder/stderr.txt" ||
    fail "no modules, ${kind%%:*}: cause: $(cat "$folder/stderr.txt")"
  expect_complete_before "$folder" 1
done

# Reports that cannot be opened.
folder=$(fresh_folder count-report)
mkdir "$folder/$count_report"
run_headless "$folder"
expect_eq "count report: status" 1 "$RC"
expect_eq "count report: message" "file open error!!" "$OUT"
[ -e "$folder/$gravity_report" ] && fail "centroid report opened anyway"
[ -e "$folder/Result0.bmp" ] && fail "a sample was processed"

folder=$(fresh_folder gravity-report)
mkdir "$folder/$gravity_report"
run_headless "$folder"
expect_eq "centroid report: status" 1 "$RC"
expect_eq "centroid report: message" "file open error!!" "$OUT"
expect_eq "count report keeps its header" "$count_header" \
  "$(cat "$folder/$count_report")"

# Reports that cannot be opened say why on standard error, in the
# system's words.
folder=$(fresh_folder count-report-cause)
mkdir "$folder/$count_report"
run_headless "$folder"
expect_eq "count report: cause" "objcount: $count_report: Is a directory" "$ERR"

# Runs the program as nobody in a folder of the examples whose mode is
# MODE, the program and the pictures readable to all: RC, OUT and ERR as
# run_headless sets them, WRITTEN the names the run added.
run_as_nobody() {  # MODE
  local place
  place=$(mktemp -d /tmp/objcount-nobody-XXXXXX)
  chmod 755 "$place"
  cp "$OBJCOUNT" "$place/objcount"
  mkdir "$place/pictures"
  cp "$EXAMPLES"/Sample?.bmp "$place/pictures/"
  chmod -R a+rX "$place"
  chmod "$1" "$place/pictures"
  (cd "$place/pictures" &&
    env -u DISPLAY setpriv --reuid=nobody --regid=nogroup --clear-groups \
      "$place/objcount" </dev/null >"$SCRATCH/nobody.out" 2>"$SCRATCH/nobody.err")
  RC=$?
  OUT=$(cat "$SCRATCH/nobody.out")
  ERR=$(cat "$SCRATCH/nobody.err")
  WRITTEN=$(ls "$place/pictures" | grep -v '^Sample' | tr '\n' ' ')
  rm -rf "$place"
}

if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  # A folder an ordinary user may not write, run by that user: the line on
  # standard output as ever, the cause on standard error.
  run_as_nobody 755
  expect_eq "not writable: status" 1 "$RC"
  expect_eq "not writable: message" "file open error!!" "$OUT"
  expect_eq "not writable: cause" "objcount: $count_report: Permission denied" "$ERR"
  # A folder the user may write to but not read (mode 0733) cannot be
  # locked against a second run: the run says so and writes nothing.
  run_as_nobody 733
  expect_eq "write-only folder: status" 1 "$RC"
  expect_eq "write-only folder: message" \
    "this folder cannot be locked against another run" "$OUT"
  expect_eq "write-only folder: cause" \
    "objcount: .: Permission denied: a run locks its folder, which needs leave to read it" "$ERR"
  expect_eq "write-only folder: files written" "" "$WRITTEN"
else
  echo "not writable by an ordinary user: skipped (needs root and setpriv)"
fi

# A second run replaces both reports.
folder=$(fresh_folder twice)
run_headless "$folder"
cp "$folder/$count_report" "$SCRATCH/count-first"
cp "$folder/$gravity_report" "$SCRATCH/gravity-first"
echo "left over" >>"$folder/$count_report"
run_headless "$folder"
expect_eq "second run: status" 0 "$RC"
cmp -s "$SCRATCH/count-first" "$folder/$count_report" ||
  fail "count report not replaced"
cmp -s "$SCRATCH/gravity-first" "$folder/$gravity_report" ||
  fail "centroid report not replaced"

finish
