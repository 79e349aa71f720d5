# A private X server for a test or a measurement; sourced.

# Starts Xvfb with one screen of SIZE (such as 1920x1080x24) on a free
# display number, which the server writes to descriptor 3, logging to
# FOLDER/xvfb.log; exports DISPLAY and sets XVFB_PID. Without "resetting",
# -noreset: a bare server resets when its last client leaves, which can cut
# a connection being set up, and a test must not hang on that race.
# False when the server does not come up.
start_xvfb() {  # FOLDER SIZE [resetting]
  local folder=$1 options=(-displayfd 3 -screen 0 "$2" -nolisten tcp)
  [ "${3:-}" = resetting ] || options+=(-noreset)
  rm -f "$folder/display-number"
  Xvfb "${options[@]}" 3>"$folder/display-number" 2>"$folder/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$folder/display-number" ] && break
    sleep 0.1
  done
  [ -s "$folder/display-number" ] || return 1
  export DISPLAY=":$(cat "$folder/display-number")"
}

# Prints the id of a visible window named NAME that is not among SEEN;
# false when none comes within 30 seconds.
wait_for_window() {  # NAME SEEN
  local id
  for _ in $(seq 300); do
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
      case " $2 " in *" $id "*) ;; *) echo "$id"; return 0 ;; esac
    done
    sleep 0.1
  done
  return 1
}

# A desktop for a test: Xvfb of WIDTHxHEIGHT, with the openbox window
# manager or bare; sets XVFB_PID and WM_PID. stop_desktop ends it, and the
# run RUN_PID if one is going.
start_desktop() {  # WIDTHxHEIGHT with-wm|bare
  start_xvfb "$SCRATCH" "$1x24" || fail "Xvfb did not start at $1"
  if [ "$2" = with-wm ]; then
    openbox >/dev/null 2>&1 &
    WM_PID=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
      sleep 0.1
    done
  fi
}

stop_desktop() {
  [ -n "${RUN_PID:-}" ] && kill "$RUN_PID" 2>/dev/null
  [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  RUN_PID="" WM_PID="" XVFB_PID=""
}

# Whether WINDOW comes to show exactly the picture FILE: screenshots a few
# times while it draws.
window_shows() {  # WINDOW FILE
  for _ in $(seq 30); do
    import -window "$1" "$SCRATCH/shot.png" 2>/dev/null &&
      "$PICTURE_TOOL" same "$SCRATCH/shot.png" "$2" >/dev/null && return 0
    sleep 0.2
  done
  return 1
}
