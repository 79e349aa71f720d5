# Files that cannot take what is written to them: the run stops at once with
# one line naming the file and status 1, and what was written before stays.
. "$(dirname "$0")/common.sh"
MOUNTED=""
trap '[ -n "$MOUNTED" ] && umount "$MOUNTED"; rm -rf "$SCRATCH"' EXIT

# A disk (a small tmpfs) holding the samples with FREE 4-KiB pages left:
# false, and a note, where mounting needs root. Sets MOUNTED.
full_disk_folder() {  # NAME FREE
  local folder="$SCRATCH/$1"
  mkdir -p "$folder"
  if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o size=4m tmpfs "$folder" 2>/dev/null; then
    echo "SKIP: $1: mounting a tmpfs needs root" >&2
    return 1
  fi
  MOUNTED=$folder
  cp "$EXAMPLES"/Sample?.bmp "$folder"/
  dd if=/dev/zero of="$folder/.filler" bs=4k 2>/dev/null
  truncate -s "-$(($2 * 4096))" "$folder/.filler"
  echo "$folder"
}

# A full disk under the centroid report: the first sample's block fails,
# and the count report, which takes a sample after the centroid report,
# keeps its header alone.
if folder=$(full_disk_folder gravity-full 1); then
  run_headless "$folder"
  expect_eq "centroid report full: status" 1 "$RC"
  expect_eq "centroid report full: message" "$gravity_report: cannot be written" "$OUT"
  grep -qx "objcount: $gravity_report: No space left on device" <<<"$ERR" ||
    fail "centroid report full: no cause on standard error: $ERR"
  expect_eq "centroid report full: count report" "$count_header" \
    "$(cat "$folder/$count_report")"
  expect_eq "centroid report full: centroid report" "" \
    "$(cat "$folder/$gravity_report")"
  [ -e "$folder/Result0.bmp" ] && fail "centroid report full: Result0.bmp written"
  umount "$folder" && MOUNTED=""
fi

# A full disk under the count report: its header already fails.
if folder=$(full_disk_folder count-full 0); then
  run_headless "$folder"
  expect_eq "count report full: status" 1 "$RC"
  expect_eq "count report full: message" "$count_report: cannot be written" "$OUT"
  [ -e "$folder/$count_report" ] && fail "count report full: a count report is left"
  [ -e "$folder/Result0.bmp" ] && fail "count report full: Result0.bmp written"
  umount "$folder" && MOUNTED=""
fi

# A result picture that cannot be saved: Result0.bmp and the reports so far
# stay, the picture's own lines are taken back from the reports and the
# table, and no later sample is tried.
folder=$(fresh_folder result-unwritable)
mkdir "$folder/Result1.bmp"
run_headless "$folder" --table t.csv Sample0.bmp Sample1.bmp Sample2.bmp
expect_eq "result unwritable: status" 1 "$RC"
expect_eq "result unwritable: message" "Result1.bmp: cannot be written" "$OUT"
grep -qx "objcount: Result1.bmp: Is a directory" <<<"$ERR" ||
  fail "result unwritable: no cause on standard error: $ERR"
[ -f "$folder/Result0.bmp" ] || fail "result unwritable: Result0.bmp missing"
[ -e "$folder/Result2.bmp" ] && fail "result unwritable: Result2.bmp written"
expect_eq "result unwritable: count report" \
  "$(printf '%s\n%s' "$count_header" "Sample0.bmp, 7")" \
  "$(cat "$folder/$count_report")"
expect_eq "result unwritable: blocks" 1 \
  "$(grep -c '^Lable, X, Y$' "$folder/$gravity_report")"
expect_eq "result unwritable: the table's pictures" "picture Sample0.bmp" \
  "$(cut -d, -f1 "$folder/t.csv" | uniq | xargs)"

# A disk that fills up while Result2.bmp is written: a small tmpfs holds the
# samples, the reports, Result0 and Result1 and half of Result2.
folder=$(fresh_folder disk-fills)
pages() {  # FILE... -> 4-KiB pages the files take
  local total=0 file
  for file in "$@"; do total=$((total + ($(stat -c %s "$file") + 4095) / 4096)); done
  echo "$total"
}
# The result pictures are as large as these 24-bit samples.
room=$(($(pages "$folder"/Sample?.bmp "$folder/Sample0.bmp" "$folder/Sample1.bmp") +
  4 + $(pages "$folder/Sample2.bmp") / 2))
if [ "$(id -u)" -ne 0 ] ||
  ! mount -t tmpfs -o "size=$((room * 4))k" tmpfs "$folder" 2>/dev/null; then
  echo "SKIP: full disk while saving a result: mounting a tmpfs needs root"
else
  MOUNTED=$folder
  cp "$EXAMPLES"/Sample?.bmp "$folder"/
  run_headless "$folder"
  expect_eq "disk fills: status" 1 "$RC"
  expect_eq "disk fills: message" "Result2.bmp: cannot be written" "$OUT"
  grep -qx "objcount: Result2.bmp: No space left on device" <<<"$ERR" ||
    fail "disk fills: no cause on standard error: $ERR"
  [ -e "$folder/Result2.bmp" ] && fail "disk fills: a partial Result2.bmp is left"
  reference=$(fresh_folder disk-fills-reference)
  run_headless "$reference"
  for n in 0 1; do
    cmp -s "$folder/Result$n.bmp" "$reference/Result$n.bmp" ||
      fail "disk fills: Result$n.bmp is not complete"
  done
  # As with any unsaved result, the sample's report lines, written before
  # the save, are taken back; nothing of Sample3 is written.
  expect_eq "disk fills: count report" \
    "$(head -n 3 "$reference/$count_report")" "$(cat "$folder/$count_report")"
  expect_eq "disk fills: centroid report" \
    "$(sed '/^Sample2.bmp/,$d' "$reference/$gravity_report")" \
    "$(cat "$folder/$gravity_report")"
  [ -e "$folder/Result3.bmp" ] && fail "disk fills: Result3.bmp written"
  umount "$folder" && MOUNTED=""
fi

# A file-size limit below a result picture: a write error like a full
# disk, with its cause, not a kill by SIGXFSZ. The reports fit.
folder=$(fresh_folder file-size-limit)
(cd "$folder" && ulimit -f 100 && env -u DISPLAY "$OBJCOUNT" </dev/null \
  >stdout.txt 2>stderr.txt)
RC=$?
OUT=$(cat "$folder/stdout.txt") ERR=$(cat "$folder/stderr.txt")
rm -f "$folder/stdout.txt" "$folder/stderr.txt"
expect_eq "file-size limit: status" 1 "$RC"
expect_eq "file-size limit: message" "Result0.bmp: cannot be written" "$OUT"
grep -qx "objcount: Result0.bmp: File too large" <<<"$ERR" ||
  fail "file-size limit: no cause on standard error: $ERR"
[ -e "$folder/Result0.bmp" ] && fail "file-size limit: a partial Result0.bmp is left"

# Standard error closed: no report takes its number, so the program's
# note goes nowhere and the reports are those of any run.
folder=$(fresh_folder stderr-closed)
reference=$(fresh_folder stderr-closed-reference)
run_headless "$reference"
(cd "$folder" && env -u DISPLAY "$OBJCOUNT" </dev/null >/dev/null 2>&-)
expect_eq "standard error closed: status" 0 "$?"
for file in "$count_report" "$gravity_report"; do
  cmp -s "$folder/$file" "$reference/$file" ||
    fail "standard error closed: $file differs: $(cat "$folder/$file")"
done

# Hidden files a killed run left (a file system without unnamed files, or
# a kill between a link and a rename): the next run, holding the folder's
# lock, removes every regular file of the program's own pattern, and
# nothing else. While another run holds the lock, nothing is removed.
left_behind() {  # FOLDER
  head -c 100000 /dev/zero >"$1/.objcount-4242-1.part"
  head -c 10 /dev/zero >"$1/.objcount-1-27.part"
  echo keep >"$1/.objcount-notes.part"
  echo keep >"$1/.objcount-12-x.part"
  mkdir "$1/.objcount-7-7.part"
  ln -s Sample0.bmp "$1/.objcount-8-8.part"
}
folder=$(fresh_folder left-behind)
left_behind "$folder"
run_headless "$folder"
expect_eq "left behind: status" 0 "$RC"
expect_eq "left behind: what is left" \
  ".objcount-12-x.part .objcount-7-7.part .objcount-8-8.part .objcount-notes.part" \
  "$(cd "$folder" && ls -A | grep '^\.' | tr '\n' ' ' | sed 's/ $//')"
rm -rf "$folder"/.objcount-*
expect_same_files "left behind" "$folder" "$reference"

# A folder another run is using (here: its lock held by flock(1)): the
# run stops before it writes anything, with its line on standard output
# and the cause on standard error, and removes nothing.
if command -v flock >/dev/null; then
  folder=$(fresh_folder taken)
  left_behind "$folder"
  flock "$folder" sleep 3 &
  holder=$!
  sleep 0.3
  run_headless "$folder"
  expect_eq "folder taken: status" 1 "$RC"
  expect_eq "folder taken: standard output" \
    "another run is using this folder" "$OUT"
  expect_eq "folder taken: standard error" \
    "objcount: another run is using this folder; try again once it has ended" "$ERR"
  [ -e "$folder/$count_report" ] && fail "folder taken: a report was written"
  [ -e "$folder/.objcount-4242-1.part" ] || fail "folder taken: a hidden file was removed"
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
fi

finish
