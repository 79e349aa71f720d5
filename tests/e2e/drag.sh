# A drag follows the pointer until the button is released, whichever
# window it began in and wherever the pointer goes: over the other window,
# over a title bar, off both. Under openbox, with XTest, on a pair zoomed
# in eight times, each drag leaves each window in one of four directions
# in eight steps, and the view must have moved by the whole of it. The
# toolkit's own messages stay off standard error.
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/x_server.sh"
. "$(dirname "$0")/zoomed_pair.sh"

require_tools Xvfb openbox xdotool xprop import convert

XVFB_PID="" WM_PID="" RUN_PID=""
trap 'stop_desktop; rm -rf "$SCRATCH"' EXIT

STEPS=8 STEP=25 ZOOM=8

# Presses the button at the picture point X Y of WINDOW, moves the
# pointer STEPS times by DX DY screen pixels, and lets go.
drag_in_steps() {  # WINDOW X Y DX DY
  POINTER_OVER=yes
  local moves=()
  for _ in $(seq "$STEPS"); do
    moves+=(mousemove_relative -- "$4" "$5" sleep 0.05)
  done
  # shellcheck disable=SC2046
  xdotool mousemove $(at "$1" "$2" "$3") mousedown 1 sleep 0.1 "${moves[@]}" \
    sleep 0.1 mouseup 1
}

start_desktop 1920x1080 with-wm
folder=$(fresh_folder drag)
for n in 0 1 2 3; do "$PICTURE_TOOL" coords 384 303 "$folder/Sample$n.bmp"; done
# As under sudo, su or in a container: a session without XDG_RUNTIME_DIR,
# of which the toolkit would say so on standard error.
(cd "$folder" && exec env -u XDG_RUNTIME_DIR "$OBJCOUNT" </dev/null >stdout.txt 2>stderr.txt) &
RUN_PID=$!
ORIG=$(wait_for_window Orig "") && RESULT=$(wait_for_window Result "") ||
  { fail "no windows"; finish; }
wait_until_placed "$ORIG" "$RESULT"
measure_pair 384 303
offset=$(zoom_in_to "$ZOOM" $((SHOWN_W / 2)) $((SHOWN_H / 2))) ||
  { fail "the wheel never gave a ${ZOOM}x view"; finish; }

# Each drag starts 40 pixels inside the edge it leaves by and ends 160
# pixels beyond it; the next drag goes back the other way.
low=40 high_x=$((SHOWN_W - 40)) high_y=$((SHOWN_H - 40)) mid_x=$((SHOWN_W / 2)) mid_y=$((SHOWN_H / 2))
for window in ORIG RESULT; do
  for move in "left $low $mid_y -$STEP 0" "right $high_x $mid_y $STEP 0" \
    "up $mid_x $low 0 -$STEP" "down $mid_x $high_y 0 $STEP"; do
    read -r direction x y dx dy <<<"$move"
    read -r ox oy <<<"$offset"
    drag_in_steps "${!window}" "$x" "$y" "$dx" "$dy"
    expected="$((ox - STEPS * dx)) $((oy - STEPS * dy))"
    offset=$(zoomed_offset "$ORIG" "$ZOOM" "$offset") || offset="$ox $oy"
    expect_eq "a drag out of $window to the $direction" "$expected" "$offset"
  done
done

for n in 0 1 2 3; do
  current=$(wait_for_window Orig "${seen:-}") || { fail "no Orig for sample $n"; break; }
  seen="${seen:-} $current"
  xdotool windowfocus "$current" key space
done
wait "$RUN_PID"
expect_eq "the run's status" 0 "$?"
RUN_PID=""
expect_eq "lines on standard error not objcount's own" "" \
  "$(grep -v '^objcount: ' "$folder/stderr.txt")"
finish
