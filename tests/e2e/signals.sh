# Ctrl-C (SIGINT), a closed terminal (SIGHUP), a kill (SIGTERM) and Ctrl-\
# (SIGQUIT) at any moment of a run on four 12-MP samples, with windows
# after the first key press and without a display: the run ends with the
# signal's status, and what it leaves is whole. Every result picture is the
# one a complete run writes, or absent; the reports hold the lines of the
# first samples, whole, and no sample's lines without the pictures before
# them; no file of the run is left under any other name. In the middle of
# writing a 48-MP picture the run ends within 50 ms of the signal (the
# median of five; the suite runs this test alone). A closed standard output changes neither the files nor
# the status.
#
# SIGNAL_ROUNDS (default 1) repeats every case; tests/stress/signals.sh
# runs many rounds.
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/x_server.sh"
ROUNDS=${SIGNAL_ROUNDS:-1}
. "$(dirname "$0")/run_ends.sh"

# Without a display: the signal at moments spread over the whole run, which
# writes pictures for a good part of it, and the moment each picture has
# its name.
for ((round = 0; round < ROUNDS; round++)); do
  for signal in INT TERM HUP QUIT; do
    for n in 0 1 2 3; do
      folder=$(large_folder "headless-$signal-Result$n")
      start_run "$folder" ""
      wait_for_file "$folder/Result$n.bmp" || fail "no Result$n.bmp named"
      kill -s "$signal" "$RUN_PID" 2>/dev/null
      wait_for_run
      expect_whole_after "no display, SIG$signal once Result$n.bmp is named" \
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

# In the middle of writing the first 48-MP picture (an unnamed file of
# the run is open): the run ends at once. Timed only at full speed, not
# under a sanitizer (E2E_RUN_SIZE set).
if [ -z "${E2E_RUN_SIZE:-}" ]; then
  LARGE=$SCRATCH/large-samples
  mkdir -p "$LARGE"
  convert -size 8000x6000 xc:black -fill red -draw "rectangle 100,100 5000,4000" \
    -fill white -draw "circle 6000,3000 6000,4500" "BMP3:$LARGE/Sample0.bmp"
  for n in 1 2 3; do ln "$LARGE/Sample0.bmp" "$LARGE/Sample$n.bmp"; done
  large_reference=$SCRATCH/large-reference
  mkdir -p "$large_reference"
  ln "$LARGE"/Sample?.bmp "$large_reference"/
  run_headless "$large_reference"
  expect_eq "48-MP reference run: status" 0 "$RC"

  # True once the run RUN_PID has a file open that has no name.
  writing_unnamed() {
    ls -l "/proc/$RUN_PID/fd" 2>/dev/null | grep -q '/#[0-9]* (deleted)$'
  }

  # Starts a run in FOLDER and waits until it writes a picture; false when
  # it ended first (as a machine busy with other tests may make it seem).
  start_while_writing() {  # FOLDER
    start_run "$1" ""
    while kill -0 "$RUN_PID" 2>/dev/null && ! writing_unnamed; do :; done
    writing_unnamed && return 0
    wait_for_run
    return 1
  }

  # How long the first picture takes to be written on this machine, from
  # its unnamed file to its name: a run that waited for the writing would
  # end about that long after the signal.
  folder="$SCRATCH/large-unsignalled"
  mkdir "$folder"
  ln "$LARGE"/Sample?.bmp "$folder"/
  write_ms=0
  if start_while_writing "$folder"; then
    begun=$EPOCHREALTIME
    wait_for_file "$folder/Result0.bmp"
    write_ms=$(awk -v s="$begun" -v e="$EPOCHREALTIME" 'BEGIN {printf "%d", (e - s) * 1000}')
    kill -s TERM "$RUN_PID" 2>/dev/null
    wait_for_run
  fi
  # At once: within 50 ms, or half the writing on a machine so slow that
  # the writing takes over 100 ms.
  most_ms=$((write_ms / 2 > 50 ? write_ms / 2 : 50))
  echo "the first 48-MP picture written in $write_ms ms: a signal ends the run within $most_ms"
  for signal in INT TERM HUP QUIT; do
    : >"$SCRATCH/ends"
    for try in 1 2 3 4 5; do
      label="48-MP picture being written, SIG$signal, try $try"
      folder="$SCRATCH/large-$signal"
      for attempt in 1 2 3; do
        rm -rf "$folder"
        mkdir "$folder"
        ln "$LARGE"/Sample?.bmp "$folder"/
        start_while_writing "$folder" && break
        [ "$attempt" -eq 3 ] && fail "$label: no picture being written (status $STATUS)"
      done
      [ -n "$RUN_PID" ] || continue
      sent=$EPOCHREALTIME
      kill -s "$signal" "$RUN_PID" 2>/dev/null
      wait_for_run
      ended=$EPOCHREALTIME
      awk -v s="$sent" -v e="$ended" 'BEGIN {printf "%d\n", (e - s) * 1000}' >>"$SCRATCH/ends"
      expect_eq "$label: status" $((128 + $(kill -l "$signal"))) "$STATUS"
      expect_nothing_else "$label" "$folder"
      for n in 0 1 2 3; do
        [ -e "$folder/Result$n.bmp" ] || continue
        cmp -s "$folder/Result$n.bmp" "$large_reference/Result$n.bmp" ||
          fail "$label: Result$n.bmp is not whole"
      done
    done
    median_ms=$(sort -n "$SCRATCH/ends" | sed -n 3p)
    echo "SIG$signal mid-write of a 48-MP picture: ended in $(tr '\n' ' ' <"$SCRATCH/ends")ms"
    [ "${median_ms:-999}" -le "$most_ms" ] ||
      fail "SIG$signal mid-write of a 48-MP picture: ended in ${median_ms:-no} ms (median), not within $most_ms"
  done
  rm -rf "$LARGE" "$large_reference" "$SCRATCH"/large-*
fi

# With windows: the signal just after the key press for Sample0, while
# Result0.bmp is being named and the next windows come up.
if with_windows; then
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
            # lost: it is pressed again until the picture is named.
            label="windows, SIG$signal once Result0.bmp is named"
            for _ in 1 2 3 4; do
              wait_for_file "$folder/Result0.bmp" 3 && break
              xdotool windowfocus "$RESULT" key space 2>/dev/null
            done
            [ -e "$folder/Result0.bmp" ] || fail "$label: never named"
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
