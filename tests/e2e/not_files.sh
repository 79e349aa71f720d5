# Names that hold no regular file. A FIFO, a socket or a device named as a
# picture is refused with its reason before anything opens it (opening a
# FIFO would wait for ever); a table named as one is written into it as a
# stream and never replaced, while a report's name is the run's own and
# is replaced.
. "$(dirname "$0")/common.sh"
require_tools timeout python3

folder=$(fresh_folder pictures)
mkfifo "$folder/fifo.png"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
  "$folder/socket.png"
# A run that waited on the FIFO would be ended here, and fail.
(cd "$folder" && timeout 60 env -u DISPLAY "$OBJCOUNT" --keep-going fifo.png \
  Sample0.bmp socket.png /dev/null Sample1.bmp </dev/null >"$SCRATCH/out" \
  2>"$SCRATCH/err")
RC=$? OUT=$(cat "$SCRATCH/out") ERR=$(cat "$SCRATCH/err")
expect_eq "pictures: status" 1 "$RC"
for line in "fifo.png: a FIFO, not a picture file; left out" \
  "socket.png: a socket, not a picture file; left out" \
  "/dev/null: a device, not a picture file; left out" \
  "3 of 5 pictures left out"; do
  grep -qxF "objcount: $line" <<<"$ERR" || fail "pictures: no line [$line]"
done
expect_eq "pictures: counted" "Sample0.bmp Sample1.bmp" \
  "$(tail -n +2 "$folder/$count_report" | cut -d, -f1 | xargs)"
[ -p "$folder/fifo.png" ] || fail "the FIFO is no longer one"

# Without --keep-going, the FIFO stops the run as a missing picture does.
run_headless "$folder" Sample0.bmp fifo.png
expect_eq "a FIFO stops the run: status" 1 "$RC"
expect_eq "a FIFO stops the run: message" "not found image!" "$OUT"

# A table into a FIFO, read as it is written.
folder=$(fresh_folder table-fifo)
mkfifo "$folder/table.csv"
cat "$folder/table.csv" >"$SCRATCH/table-read.csv" &
reader=$!
run_headless "$folder" --table table.csv Sample0.bmp Sample1.bmp
wait "$reader"
expect_eq "table into a FIFO: status" 0 "$RC"
[ -p "$folder/table.csv" ] || fail "the table's FIFO was replaced"
run_headless "$(fresh_folder table-file)" --table "$SCRATCH/table-file.csv" \
  Sample0.bmp Sample1.bmp
expect_eq "table into a FIFO: its text" "$(cat "$SCRATCH/table-file.csv")" \
  "$(cat "$SCRATCH/table-read.csv")"

# A FIFO at a report's name, which the run names itself, is replaced by
# the report, as a link there is: nothing waits on it.
folder=$(fresh_folder report-fifo)
mkfifo "$folder/$gravity_report"
(cd "$folder" && timeout 60 env -u DISPLAY "$OBJCOUNT" </dev/null >/dev/null 2>&1)
expect_eq "a FIFO at a report's name: status" 0 "$?"
[ -f "$folder/$gravity_report" ] && [ ! -p "$folder/$gravity_report" ] ||
  fail "a FIFO at a report's name is not replaced by the report"

# A device that takes nothing: the run stops with its reason, and the
# device stays.
run_headless "$(fresh_folder table-full)" --table /dev/full Sample0.bmp
expect_eq "table into /dev/full: status" 1 "$RC"
expect_eq "table into /dev/full: message" "/dev/full: cannot be written" "$OUT"
expect_eq "table into /dev/full: reason" \
  "objcount: /dev/full: No space left on device" "$ERR"
[ -c /dev/full ] || fail "/dev/full is no longer a device"

# A device node of its own, where the test may make one.
folder=$(fresh_folder table-device)
if mknod "$folder/null" c 1 3 2>/dev/null; then
  run_headless "$folder" --table null Sample0.bmp
  expect_eq "table into a device: status" 0 "$RC"
  [ -c "$folder/null" ] || fail "the table's device was replaced by a file"
fi

finish
