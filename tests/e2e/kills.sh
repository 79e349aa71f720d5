# A run killed outright (SIGKILL: what the out-of-memory killer, a crash
# or kill -9 amount to for the files) at many moments of a run on four
# 12-MP samples: in fresh folders, over an earlier run's different
# results, and with windows after the first key press. Whatever the
# moment, each result picture is this run's whole, the earlier one whole,
# or absent; each report is the earlier one whole, or this run's header
# and whole samples; a picture of this run has its lines, and a sample's
# lines the picture before them. Nothing else is left but, from a kill
# within the instant of a rename, one hidden file, itself whole.
#
# KILL_ROUNDS (default 1) repeats every case; tests/stress/kills.sh runs
# many rounds.
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/x_server.sh"
ROUNDS=${KILL_ROUNDS:-1}
. "$(dirname "$0")/run_ends.sh"

# An earlier run's results, from the samples mirrored and a quarter of
# them blacked out: the same sizes, other pixels and other counts.
earlier=$SCRATCH/earlier
mkdir -p "$earlier"
convert "$SAMPLES/Sample0.bmp" -flop -fill black \
  -draw "rectangle 0,0 $((${RUN_SIZE%x*} / 2)),$((${RUN_SIZE#*x} / 2))" \
  "BMP3:$earlier/Sample0.bmp"
for n in 1 2 3; do ln "$earlier/Sample0.bmp" "$earlier/Sample$n.bmp"; done
run_headless "$earlier"
expect_eq "earlier run: status" 0 "$RC"
cmp -s "$earlier/Result0.bmp" "$reference/Result0.bmp" &&
  fail "the earlier run's pictures are this run's"
cmp -s "$earlier/$count_report" "$reference/$count_report" &&
  fail "the earlier run's counts are this run's"

# The number of whole samples in FILE when it is this run's (a prefix of
# the complete run's, cut after whole samples), else "earlier" when it is
# the earlier run's whole, else "torn".
report_state() {  # FILE NAME EARLIER-or-empty
  local file=$1 name=$2 earlier_folder=$3 pattern
  [ -f "$file" ] || { echo absent; return; }
  if ! cmp -s -n "$(stat -c %s "$file")" "$file" "$reference/$name"; then
    if [ -n "$earlier_folder" ] && cmp -s "$file" "$earlier_folder/$name"; then
      echo earlier
    else
      echo torn
    fi
    return
  fi
  if [ "$name" = "$count_report" ]; then
    [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" = '\n' ] || { echo torn; return; }
    grep -c '^Sample[0-9]\.bmp, ' "$file"
  else
    # A whole block ends with its empty line.
    [ ! -s "$file" ] || [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\n\n' ] ||
      { echo torn; return; }
    grep -c '^Lable, X, Y$' "$file"
  fi
}

expect_whole_after_kill() {  # LABEL FOLDER EARLIER-or-empty
  local label=$1 folder=$2 earlier_folder=$3 n count gravity hidden
  # Killed, or done before the kill came.
  [ "$STATUS" -eq 137 ] || [ "$STATUS" -eq 0 ] || fail "$label: status $STATUS"
  count=$(report_state "$folder/$count_report" "$count_report" "$earlier_folder")
  gravity=$(report_state "$folder/$gravity_report" "$gravity_report" "$earlier_folder")
  [ "$count" = torn ] && fail "$label: $count_report is torn"
  [ "$gravity" = torn ] && fail "$label: $gravity_report is torn"
  if [[ "$count" =~ ^[0-9]+$ && "$gravity" =~ ^[0-9]+$ ]]; then
    # The centroid report takes a sample first, the count report then.
    [ "$gravity" -eq "$count" ] || [ "$gravity" -eq $((count + 1)) ] ||
      fail "$label: $gravity samples in the centroid report, $count in the count report"
  fi
  [[ "$count" =~ ^[0-9]+$ ]] || count=0
  for n in 0 1 2 3; do
    [ -e "$folder/Result$n.bmp" ] || continue
    if cmp -s "$folder/Result$n.bmp" "$reference/Result$n.bmp"; then
      [ "$n" -lt "$count" ] || fail "$label: Result$n.bmp without its lines"
    elif [ -z "$earlier_folder" ] ||
      ! cmp -s "$folder/Result$n.bmp" "$earlier_folder/Result$n.bmp"; then
      fail "$label: Result$n.bmp is neither whole picture ($(stat -c %s "$folder/Result$n.bmp") bytes)"
    fi
  done
  for ((n = 0; n + 1 < count; n++)); do
    cmp -s "$folder/Result$n.bmp" "$reference/Result$n.bmp" ||
      fail "$label: lines of Sample$((n + 1)).bmp without this run's Result$n.bmp"
  done
  hidden=$(files_besides_the_run "$folder")
  [ -z "$hidden" ] && return
  [ "$(wc -l <<<"$hidden")" -eq 1 ] && [[ "$hidden" =~ ^\.objcount-[0-9]+-[0-9]+\.part$ ]] ||
    { fail "$label: left behind: $hidden"; return; }
  # A kill between the link under a hidden name and the rename over the
  # final one: the file is whole.
  for n in 0 1 2 3; do cmp -s "$folder/$hidden" "$reference/Result$n.bmp" && return; done
  for n in "$count_report" "$gravity_report"; do
    [ "$(report_state "$folder/$hidden" "$n" "")" != torn ] && return
  done
  fail "$label: the hidden $hidden is not whole"
}

# A folder of the samples that holds the earlier run's files.
over_earlier_folder() {  # NAME
  local folder
  folder=$(large_folder "$1")
  cp "$earlier"/Result?.bmp "$earlier/$count_report" "$earlier/$gravity_report" "$folder"/
  echo "$folder"
}

delays="0.01 0.03 0.05 0.07 0.09 0.11 0.13 0.15 0.18 0.21 0.25 0.3 0.35 0.45"
for ((round = 0; round < ROUNDS; round++)); do
  for delay in $delays; do
    folder=$(large_folder "fresh-$delay")
    start_run "$folder" ""
    sleep "$delay"
    kill -KILL "$RUN_PID" 2>/dev/null
    wait_for_run
    expect_whole_after_kill "fresh folder, killed after $delay s" "$folder" ""
    rm -rf "$folder"

    folder=$(over_earlier_folder "over-earlier-$delay")
    start_run "$folder" ""
    sleep "$delay"
    kill -KILL "$RUN_PID" 2>/dev/null
    wait_for_run
    expect_whole_after_kill "over an earlier run, killed after $delay s" \
      "$folder" "$earlier"
    rm -rf "$folder"
  done
done

# With windows: killed just after the key press for Sample0, as
# Result0.bmp takes its name and the next windows come up.
if with_windows; then
  start_xvfb "$SCRATCH" 1920x1080x24 || fail "Xvfb did not start"
  for ((round = 0; round < ROUNDS; round++)); do
    for delay in 0 0.005 0.01 0.02 0.04 0.08; do
      label="windows, killed $delay s after the key"
      folder=$(over_earlier_folder "windows-$delay")
      start_run "$folder" "$DISPLAY"
      press_key_in_windows || fail "$label: no windows"
      sleep "$delay"
      kill -KILL "$RUN_PID" 2>/dev/null
      wait_for_run
      expect_whole_after_kill "$label" "$folder" "$earlier"
      rm -rf "$folder"
    done
  done
  kill "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
fi

finish
