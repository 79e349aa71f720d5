# Shared by the scripts that end runs from outside (signals.sh, kills.sh),
# and by threads.sh, after common.sh and x_server.sh: four 12-MP samples
# (E2E_RUN_SIZE, as WIDTHxHEIGHT, for others) and the files a complete run
# writes from them (in $reference), runs started and waited for, and what
# an ended run must have left. E2E_WITHOUT_WINDOWS set: the cases with windows are left out.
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
RUN_SIZE=${E2E_RUN_SIZE:-4000x3000}
"$PICTURE_TOOL" photo "${RUN_SIZE%x*}" "${RUN_SIZE#*x}" "$SAMPLES/Sample0.bmp"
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
  # Ended before the reports were begun, or between the count report's
  # header and the empty centroid report: no sample yet.
  if [ ! -e "$folder/$gravity_report" ]; then
    [ ! -e "$folder/$count_report" ] ||
      expect_eq "$label: the count report alone" "$count_header" \
        "$(cat "$folder/$count_report")"
    echo 0
    return
  fi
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

# Fails unless FOLDER holds nothing but the samples, the reports and the
# result pictures.
expect_nothing_else() {  # LABEL FOLDER
  local other
  other=$(files_besides_the_run "$2")
  [ -z "$other" ] || fail "$1: left behind: $other"
}

# What FOLDER holds besides the samples, the reports and the result
# pictures, a name a line.
files_besides_the_run() {  # FOLDER
  (cd "$1" && ls -A | grep -Ev '^(Sample[0-3]\.bmp|Result[0-3]\.bmp|result\(number of samples\)\.txt|result\(gravity\)\.txt)$')
}

# What a run ended by SIGNAL left in FOLDER, with status STATUS.
expect_whole_after() {  # LABEL FOLDER SIGNAL STATUS
  local label=$1 folder=$2 signal=$3 status=$4 n k
  [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || [ "$status" -eq 0 ] ||
    fail "$label: status $status"
  expect_nothing_else "$label" "$folder"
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

# Waits (for at most SECONDS, ten by default) until FILE is there: it has
# its name. It looks without a pause at first, so as to signal early.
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


# True when the cases with windows are to be run; fails the script when
# they should be and cannot.
with_windows() {
  [ -z "${E2E_WITHOUT_WINDOWS:-}" ] || return 1
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null && return 0
  fail "Xvfb and xdotool are needed"
  return 1
}
