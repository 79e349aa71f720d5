# A run with real windows on a private X server: for each sample, "Orig"
# and "Result" stand side by side at exactly the picture's size and show
# exactly the loaded and the result picture; nothing is saved before the
# key; a key press, or a window closed as a window manager closes it, moves
# on; four of them end the run with status 0. Writes come in the same order
# as without windows. With pictures named, Esc goes through the rest
# unshown.
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/x_server.sh"

require_tools Xvfb xdotool import

RUN_PID=""
XVFB_PID=""
cleanup() {
  [ -n "$RUN_PID" ] && kill "$RUN_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

start_xvfb "$SCRATCH" 1920x1200x24 || { fail "Xvfb did not start"; finish; }

# What the windows must show comes from a run without a display.
reference=$(fresh_folder reference)
run_headless "$reference"
expect_eq "reference run: status" 0 "$RC"

# Screenshots WINDOW into FILE until it shows the same pixels as PICTURE
# (the toolkit may still be painting); false when it never does.
shot_matches() {  # WINDOW FILE PICTURE
  for _ in $(seq 30); do
    import -window "$1" "$2" 2>/dev/null &&
      "$PICTURE_TOOL" same "$2" "$3" >/dev/null && return 0
    sleep 0.2
  done
  "$PICTURE_TOOL" same "$2" "$3"
  return 1
}

geometry() {  # WINDOW -> "X Y WIDTH HEIGHT"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

folder=$(fresh_folder windowed)
(cd "$folder" && exec "$OBJCOUNT" </dev/null >stdout.txt 2>stderr.txt) &
RUN_PID=$!

seen=""
for n in 0 1 2 3; do
  orig=$(wait_for_window Orig "$seen") || { fail "no Orig window for $n"; break; }
  result=$(wait_for_window Result "$seen") || { fail "no Result window for $n"; break; }
  seen="$seen $orig $result"

  read -r width height _ <<<"$("$PICTURE_TOOL" size "$folder/Sample$n.bmp")"
  read -r ox oy ow oh <<<"$(geometry "$orig")"
  read -r rx ry rw rh <<<"$(geometry "$result")"
  expect_eq "sample $n: Orig size" "${width}x$height" "${ow}x$oh"
  expect_eq "sample $n: Result size" "${width}x$height" "${rw}x$rh"
  [ "$rx" -ge $((ox + ow)) ] || fail "sample $n: Result at x $rx overlaps Orig ($ox + $ow)"
  expect_eq "sample $n: Result level with Orig" "$oy" "$ry"

  shot_matches "$orig" "$SCRATCH/orig$n.png" "$folder/Sample$n.bmp" ||
    fail "sample $n: Orig does not show the loaded picture"
  shot_matches "$result" "$SCRATCH/result$n.png" "$reference/Result$n.bmp" ||
    fail "sample $n: Result does not show the result picture"
  [ -e "$folder/Result$n.bmp" ] && fail "sample $n: saved before the key"

  case $n in
    1) "$SEND_WM_DELETE" "$orig" || fail "could not close Orig" ;;
    2) "$SEND_WM_DELETE" "$result" || fail "could not close Result" ;;
    *) xdotool windowfocus "$result" key space ;;
  esac
  for _ in $(seq 100); do
    [ -s "$folder/Result$n.bmp" ] && break
    sleep 0.1
  done
  sleep 0.2  # let the save finish
  "$PICTURE_TOOL" same "$folder/Result$n.bmp" "$SCRATCH/result$n.png" ||
    fail "sample $n: the saved picture is not the one shown"
done

for _ in $(seq 100); do
  kill -0 "$RUN_PID" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$RUN_PID" 2>/dev/null; then
  fail "the run did not end after four samples"
else
  wait "$RUN_PID"
  expect_eq "status" 0 "$?"
  RUN_PID=""
fi
expect_eq "standard output" "" "$(cat "$folder/stdout.txt")"
for report in "$count_report" "$gravity_report"; do
  cmp -s "$folder/$report" "$reference/$report" || fail "$report differs"
done

# A toolkit that cannot start ends the run with one line and status 1, not
# an abort; the sample's report lines are already in the files and its
# result picture is not saved.
failing=$(fresh_folder toolkit-fails)
(cd "$failing" && QT_QPA_PLATFORM=no-such-platform "$OBJCOUNT" \
  </dev/null >stdout.txt 2>stderr.txt)
expect_eq "toolkit fails: status" 1 "$?"
grep -qx "objcount: the windows could not be shown; result pictures from this sample on are not saved" \
  "$failing/stderr.txt" || fail "toolkit fails: no line on standard error"
expect_eq "toolkit fails: count report" \
  "$(head -n 2 "$reference/$count_report")" "$(cat "$failing/$count_report")"
[ -e "$failing/Result0.bmp" ] && fail "toolkit fails: Result0.bmp saved"

# Presses a key into WINDOW, and again every two seconds while it stands:
# a key sent the moment a window appears may not reach it.
press_until_gone() {  # WINDOW
  for _ in 1 2 3 4 5; do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
    xdotool windowfocus "$1" key space 2>/dev/null
    for _ in $(seq 20); do
      xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
      sleep 0.1
    done
  done
}

# With windows, a result picture is written while the next sample's
# windows come up; the next sample's lines still wait for it. Read off the
# system calls of runs whose keys are pressed as soon as each Orig window
# is seen (see write_events). Sets RC and EVENTS.
windowed_run() {  # FOLDER PRESSES
  (cd "$1" && exec timeout 120 strace -f -qq -y -e signal=none -e trace=$NAMING_CALLS \
    -o "$SCRATCH/trace" "$OBJCOUNT" </dev/null >stdout.txt 2>stderr.txt) &
  RUN_PID=$!
  local seen="" id
  for _ in $(seq "$2"); do
    id=$(wait_for_window Orig "$seen") || break
    seen="$seen $id"
    press_until_gone "$id"
  done
  wait "$RUN_PID"
  RC=$?
  RUN_PID=""
  EVENTS=$(write_events "$SCRATCH/trace")
}

command -v strace >/dev/null || fail "strace is not installed"
folder=$(fresh_folder order)
windowed_run "$folder" 4
expect_eq "windowed order: status" 0 "$RC"
expect_eq "windowed order" "L0 R0 L1 R1 L2 R2 L3 R3 " "$EVENTS"
expect_same_files "windowed order" "$folder" "$reference"

# Result1.bmp fails while sample 2's windows come up: the run stops on it,
# sample 1's lines are taken back, and nothing of sample 2 is written.
folder=$(fresh_folder unwritable)
mkdir "$folder/Result1.bmp"
windowed_run "$folder" 2
expect_eq "Result1.bmp a folder: status" 1 "$RC"
expect_eq "Result1.bmp a folder: order" "L0 R0 L1 " "$EVENTS"
expect_eq "Result1.bmp a folder: line" "Result1.bmp: cannot be written" \
  "$(cat "$folder/stdout.txt")"
expect_eq "Result1.bmp a folder: count report" \
  "$(head -n 2 "$reference/$count_report")" "$(cat "$folder/$count_report")"
cmp -s "$folder/Result0.bmp" "$reference/Result0.bmp" ||
  fail "Result1.bmp a folder: Result0.bmp differs"
[ -e "$folder/Result2.bmp" ] && fail "Result1.bmp a folder: Result2.bmp written"

# Presses Escape in the first pair of a run over ARGUMENTS in FOLDER, then
# any key in each pair that comes up after, until the run ends. Sets RC,
# and AFTER to the pairs that came up after the Escape.
escape_first() {  # FOLDER ARGUMENTS...
  local folder=$1 orig result seen=""
  AFTER=0
  shift
  (cd "$folder" && exec "$OBJCOUNT" "$@" </dev/null >stdout.txt 2>stderr.txt) &
  RUN_PID=$!
  orig=$(wait_for_window Orig "") && result=$(wait_for_window Result "") ||
    fail "escape: no first pair"
  seen="$orig $result"
  xdotool windowfocus "$result" key Escape
  for _ in $(seq 200); do
    kill -0 "$RUN_PID" 2>/dev/null || break
    for orig in $(xdotool search --onlyvisible --name '^Orig$' 2>/dev/null); do
      case " $seen " in *" $orig "*) continue ;; esac
      seen="$seen $orig"
      AFTER=$((AFTER + 1))
      press_until_gone "$orig"
    done
    sleep 0.1
  done
  kill -0 "$RUN_PID" 2>/dev/null && fail "escape: the run did not end"
  wait "$RUN_PID"
  RC=$?
  RUN_PID=""
}

# With pictures named, Esc goes through the rest without windows, saying
# so, and every picture is still counted and saved.
escaped=$(fresh_folder escaped)
escape_first "$escaped" Sample0.bmp Sample1.bmp Sample2.bmp
expect_eq "Esc with pictures: status" 0 "$RC"
expect_eq "Esc with pictures: pairs shown after it" 0 "$AFTER"
grep -qx "objcount: Esc: the rest of the pictures are counted and saved without being shown" \
  "$escaped/stderr.txt" || fail "Esc with pictures: not said"
for n in 0 1 2; do
  cmp -s "$escaped/Result$n.bmp" "$reference/Result$n.bmp" ||
    fail "Esc with pictures: Result$n.bmp differs"
done
expect_eq "Esc with pictures: count report" \
  "$(head -n 4 "$reference/$count_report")" "$(cat "$escaped/$count_report")"

# Without them, Esc moves on like any other key.
escaped=$(fresh_folder escaped-samples)
escape_first "$escaped"
expect_eq "Esc with the samples: status" 0 "$RC"
expect_eq "Esc with the samples: pairs shown after it" 3 "$AFTER"
grep -q "Esc" "$escaped/stderr.txt" && fail "Esc with the samples: said"

if [ "$FAILURES" -ne 0 ]; then
  echo "--- objcount's standard error:" >&2
  cat "$folder/stderr.txt" >&2
  echo "--- the X server's log:" >&2
  cat "$SCRATCH/xvfb.log" >&2
fi
finish
