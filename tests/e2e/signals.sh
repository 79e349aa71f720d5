# Ctrl-C (SIGINT), a closed terminal (SIGHUP), a kill (SIGTERM) and Ctrl-\
# (SIGQUIT) at any
# moment of a run on four 12-MP samples, with windows after the first key
# press and without a display: the run ends with the signal's status, and
# what it leaves is whole. Every result picture is the one a complete run
# writes, or absent; the reports hold the lines of the first samples, whole,
# and no sample's lines without the pictures before them. A closed standard
# output changes neither the files nor the status.
#
# SIGNAL_ROUNDS (default 1) repeats every case; tests/stress/signals.sh
# runs many rounds.
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/x_server.sh"

ROUNDS=${SIGNAL_ROUNDS:-1}
RUN_PID=""
XVFB_PID=""
cleanup() {
  [ -n "$RUN_PID" ] && kill -KILL "$RUN_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

SAMPLES=$SCRATCH/samples
mkdir -p "$SAMPLES"
"$PICTURE_TOOL" photo 4000 3000 "$SAMPLES/Sample0.bmp"
for n in 1 2 3; do ln "$SAMPLES/Sample0.bmp" "$SAMPLES/Sample$n.bmp"; done

# A new folder holding the large samples.
large_folder() {
  local folder="$SCRATCH/$1"
  rm -rf "$folder"
  mkdir -p "$folder"
  ln "$SAMPLES"/Sample?.bmp "$folder"/
  echo "$folder"
}

reference=$(large_folder reference)
run_headless "$reference"
expect_eq "reference run: status" 0 "$RC"

# The number of samples whose lines the count report holds; fails unless
# both reports are the complete run's, cut after that many whole samples.
samples_reported() {  # FOLDER LABEL
  local folder=$1 label=$2 file k blocks
  for file in "$count_report" "$gravity_report"; do
    [ -f "$folder/$file" ] || { fail "$label: no $file"; echo 0; return; }
    cmp -s -n "$(stat -c %s "$folder/$file")" "$folder/$file" "$reference/$file" ||
      fail "$label: $file is not the start of a complete run's"
  done
  k=$(grep -c '^Sample[0-9]\.bmp, ' "$folder/$count_report")
  blocks=$(grep -c '^$' "$folder/$gravity_report")
  expect_eq "$label: whole centroid blocks" "$k" "$blocks"
  expect_eq "$label: count report ends its line" "" \
    "$(tail -c 1 "$folder/$count_report" | tr -d '\n')"
  echo "$k"
}

# What a run ended by SIGNAL left in FOLDER, with status STATUS.
expect_whole_after() {  # LABEL FOLDER SIGNAL STATUS
  local label=$1 folder=$2 signal=$3 status=$4 n k
  [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || [ "$status" -eq 0 ] ||
    fail "$label: status $status"
  for n in 0 1 2 3; do
    [ -e "$folder/Result$n.bmp" ] || continue
    cmp -s "$folder/Result$n.bmp" "$reference/Result$n.bmp" ||
      fail "$label: Result$n.bmp is not whole ($(stat -c %s "$folder/Result$n.bmp") bytes)"
  done
  k=$(samples_reported "$folder" "$label")
  for ((n = 0; n + 1 < k; n++)); do
    [ -e "$folder/Result$n.bmp" ] || fail "$label: lines of Sample$((n + 1)).bmp without Result$n.bmp"
  done
  for ((n = k; n < 4; n++)); do
    [ -e "$folder/Result$n.bmp" ] && fail "$label: Result$n.bmp without its lines"
  done
}

# Runs in FOLDER, default signal actions restored (a shell's background job
# would ignore SIGINT); sets RUN_PID.
start_run() {  # FOLDER DISPLAY-or-empty
  local settings=(-u DISPLAY)
  [ -n "$2" ] && settings+=("DISPLAY=$2")
  (cd "$1" && exec env "${settings[@]}" --default-signal=INT,TERM,HUP,QUIT \
    "$OBJCOUNT" </dev/null >/dev/null 2>&1) &
  RUN_PID=$!
}

wait_for_run() {  # sets STATUS
  wait "$RUN_PID"
  STATUS=$?
  RUN_PID=""
}

# Waits (for at most SECONDS, ten by default) until FILE is there: its
# save has begun. It looks without a pause at first, so as to signal early
# in the save.
wait_for_file() {  # FILE [SECONDS]
  local tries
  for ((tries = 0; tries < 100000; tries++)); do
    [ -e "$1" ] && return 0
  done
  for _ in $(seq $((${2:-10} * 10))); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Presses a key in the first sample's windows once both stand; sets RESULT
# to the Result window. False when they do not come.
press_key_in_windows() {
  wait_for_window Orig "" >/dev/null && RESULT=$(wait_for_window Result "") &&
    xdotool windowfocus "$RESULT" key space 2>/dev/null
}

# Without a display: the signal at moments spread over the whole run, which
# writes a picture for a good part of it, and the moment each picture's
# save has begun.
for ((round = 0; round < ROUNDS; round++)); do
  for signal in INT TERM HUP QUIT; do
    for n in 0 1 2 3; do
      folder=$(large_folder "headless-$signal-Result$n")
      start_run "$folder" ""
      wait_for_file "$folder/Result$n.bmp" || fail "no Result$n.bmp begun"
      kill -s "$signal" "$RUN_PID" 2>/dev/null
      wait_for_run
      expect_whole_after "no display, SIG$signal once Result$n.bmp is begun" \
        "$folder" "$signal" "$STATUS"
      rm -rf "$folder"
    done
  done
  for signal in INT TERM HUP QUIT; do
    for delay in 0.02 0.05 0.08 0.11 0.14 0.17 0.2 0.25 0.3 0.4; do
      folder=$(large_folder "headless-$signal-$delay")
      start_run "$folder" ""
      sleep "$delay"
      kill -s "$signal" "$RUN_PID" 2>/dev/null
      wait_for_run
      expect_whole_after "no display, SIG$signal after $delay s" "$folder" \
        "$signal" "$STATUS"
      rm -rf "$folder"
    done
  done
done

# With windows: the signal just after the key press for Sample0, while
# Result0.bmp is being written and the next windows come up.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  start_xvfb "$SCRATCH" 1920x1080x24 || fail "Xvfb did not start"
  for ((round = 0; round < ROUNDS; round++)); do
    for signal in INT TERM HUP QUIT; do
      for delay in 0 0.005 0.01 0.02 0.03 0.05 Result0; do
        label="windows, SIG$signal $delay s after the key"
        folder=$(large_folder "windows-$signal-$delay")
        start_run "$folder" "$DISPLAY"
        if press_key_in_windows; then
          if [ "$delay" = Result0 ]; then
            # On a busy desktop a key pressed as the windows come up may be
            # lost: it is pressed again until the save begins.
            label="windows, SIG$signal once Result0.bmp is begun"
            for _ in 1 2 3 4; do
              wait_for_file "$folder/Result0.bmp" 3 && break
              xdotool windowfocus "$RESULT" key space 2>/dev/null
            done
            [ -e "$folder/Result0.bmp" ] || fail "$label: never begun"
          else
            sleep "$delay"
          fi
        else
          fail "$label: no windows"
        fi
        kill -s "$signal" "$RUN_PID" 2>/dev/null
        wait_for_run
        [ "$STATUS" -ne 0 ] || fail "$label: status 0 before the last key"
        expect_whole_after "$label" "$folder" "$signal" "$STATUS"
        rm -rf "$folder"
      done
    done
  done
  kill "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
else
  fail "Xvfb and xdotool are needed"
fi

# Standard output read by a program that stops reading: a stop line (no
# Sample2.bmp) goes nowhere, and the run is what it would be otherwise.
for reader in true "head -n 1"; do
  folder=$(fresh_folder "closed-output-${reader%% *}")
  rm "$folder/Sample2.bmp"
  cd "$folder" || break
  env -u DISPLAY "$OBJCOUNT" </dev/null 2>/dev/null | $reader >/dev/null
  status=${PIPESTATUS[0]}
  cd - >/dev/null || break
  expect_eq "output read by $reader: status" 1 "$status"
  expect_complete_before "$folder" 2
done

finish
