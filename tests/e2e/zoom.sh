# Zoom and pan on a private X server, with XTest mouse events: the wheel
# over either window zooms both about the picture point under the pointer,
# from the fitted view down to blocks of picture pixels; a drag in either
# moves both by the distance dragged, as far as the picture's edges; a
# double click gives back the fitted view; zooming out of the fitted view
# does nothing; any key moves on, even one the toolkit keeps for its own
# zoom; the next sample opens fitted, and the saved files are
# those of a run without a display. The samples are pictures whose every
# pixel says where it is (picture_tool coords), so a screenshot tells which
# picture pixel each screen pixel shows.
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/x_server.sh"
. "$(dirname "$0")/zoomed_pair.sh"

require_tools Xvfb openbox xdotool xprop import convert

XVFB_PID="" WM_PID="" RUN_PID=""
trap 'stop_desktop; rm -rf "$SCRATCH"' EXIT

# The picture point the pointer at X Y of Orig is over, in the fitted
# view: the same point must stay under it.
fitted_point() {  # X Y
  echo "$(($1 * PICTURE_W / SHOWN_W)) $(($2 * PICTURE_H / SHOWN_H))"
}
near() {  # "X Y" "X Y": within a picture pixel
  local ax ay bx by
  read -r ax ay <<<"$1"
  read -r bx by <<<"$2"
  [ $((ax - bx)) -ge -1 ] && [ $((ax - bx)) -le 1 ] &&
    [ $((ay - by)) -ge -1 ] && [ $((ay - by)) -le 1 ]
}

double_click_gives_fitted() {  # LABEL
  POINTER_OVER=yes
  # shellcheck disable=SC2046
  xdotool mousemove $(at "$RESULT" 5 5) click --repeat 2 --delay 50 1
  shows "$ORIG" "$SCRATCH/fitted.png" ||
    fail "$1: a double click did not give back the fitted view"
}

zoom_case() {  # SCREEN with-wm|bare WIDTH HEIGHT
  local label="$1 $2, ${3}x$4" folder reference offset x y
  start_desktop "$1" "$2"
  folder=$(fresh_folder "zoom-$1-$2-$3x$4")
  for n in 0 1 2 3; do "$PICTURE_TOOL" coords "$3" "$4" "$folder/Sample$n.bmp"; done
  reference="$folder/reference"
  mkdir "$reference" && cp "$folder"/Sample?.bmp "$reference"/
  run_headless "$reference"
  (cd "$folder" && exec "$OBJCOUNT" </dev/null >stdout.txt 2>stderr.txt) &
  RUN_PID=$!
  ORIG=$(wait_for_window Orig "") && RESULT=$(wait_for_window Result "") ||
    { fail "$label: no windows"; stop_desktop; return; }
  wait_until_placed "$ORIG" "$RESULT"
  measure_pair "$3" "$4"
  shot "$ORIG" "$SCRATCH/fitted.png"

  wheel "$ORIG" $((SHOWN_W / 2)) $((SHOWN_H / 2)) 5
  sleep 0.5
  shows "$ORIG" "$SCRATCH/fitted.png" || fail "$label: zooming out of the fitted view changed it"

  x=$((SHOWN_W / 3)) y=$((SHOWN_H / 3))
  if offset=$(zoom_in_to 2 "$x" "$y"); then
    shot "$RESULT" "$SCRATCH/result.png"
    # shellcheck disable=SC2086
    "$PICTURE_TOOL" enlarged "$SCRATCH/result.png" "$reference/Result0.bmp" 2 $offset ||
      fail "$label: Result does not show the same view as Orig at 2x ($offset)"
    near "$("$PICTURE_TOOL" pixel "$SCRATCH/zoomed.png" "$x" "$y")" "$(fitted_point "$x" "$y")" ||
      fail "$label: the point under the pointer moved at 2x: $("$PICTURE_TOOL" pixel "$SCRATCH/zoomed.png" "$x" "$y") for $(fitted_point "$x" "$y")"
  else
    fail "$label: the wheel never gave a 2x view"
  fi
  wheel "$ORIG" "$x" "$y" 4
  if offset=$(zoomed_offset "$ORIG" 4); then
    near "$("$PICTURE_TOOL" pixel "$SCRATCH/zoomed.png" "$x" "$y")" "$(fitted_point "$x" "$y")" ||
      fail "$label: the point under the pointer moved at 4x: $("$PICTURE_TOOL" pixel "$SCRATCH/zoomed.png" "$x" "$y") for $(fitted_point "$x" "$y")"
    read -r ox oy <<<"$offset"
    drag "$RESULT" "$x" "$y" 40 24
    expect_eq "$label: view after a drag in Result" "$((ox - 40)) $((oy - 24))" \
      "$(zoomed_offset "$ORIG" 4 "$offset")"
  else
    fail "$label: one more notch did not give a 4x view"
  fi
  double_click_gives_fitted "$label"

  # Zoomed in at a corner, a drag out past it stops at the picture's edge.
  local far="$((PICTURE_W * 2 - SHOWN_W)) $((PICTURE_H * 2 - SHOWN_H))"
  offset=$(zoom_in_to 2 1 1) &&
    expect_eq "$label: the view stops at the top left" "0 0" \
      "$(drag "$ORIG" 1 1 50 50 && zoomed_offset "$ORIG" 2 "$offset")"
  double_click_gives_fitted "$label"
  offset=$(zoom_in_to 2 $((SHOWN_W - 2)) $((SHOWN_H - 2))) &&
    expect_eq "$label: the view stops at the bottom right" "$far" \
      "$(drag "$ORIG" $((SHOWN_W - 2)) $((SHOWN_H - 2)) -50 -50 &&
        zoomed_offset "$ORIG" 2 "$offset")"
  double_click_gives_fitted "$label"

  # Zoomed in when the key is pressed: the next sample opens fitted all
  # the same.
  zoom_in_to 2 "$x" "$y" >/dev/null || fail "$label: no zoom before the key"
  # Any key moves on, the toolkit's own zoom key (Ctrl with an arrow) too.
  local seen="$ORIG $RESULT" n
  xdotool windowfocus "$RESULT" key ctrl+Up
  for n in 1 2 3; do
    ORIG=$(wait_for_window Orig "$seen") || { fail "$label: no Orig for $n"; break; }
    seen="$seen $ORIG"
    sleep 0.5
    shows "$ORIG" "$SCRATCH/fitted.png" || fail "$label: sample $n does not open fitted"
    xdotool windowfocus "$ORIG" key space
  done
  expect_run_ended_as "$label" "$folder" "$reference"
  stop_desktop
}

# A camera photograph larger than the screen, a pair that fits 1:1, a thin
# strip (padded by the toolkit), and the photograph on a bare small screen.
zoom_case 1920x1080 with-wm 4000 3000
zoom_case 1920x1080 with-wm 640 480
zoom_case 1920x1080 with-wm 3200 120
zoom_case 1024x768 bare 4000 3000

finish
