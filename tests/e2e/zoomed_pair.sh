# Screenshots of a zoomed pair and mouse actions on it, for the tests
# whose samples are pictures whose every pixel says where it is
# (picture_tool coords); sourced after common.sh and x_server.sh. The
# sourcing script sets ORIG and RESULT (the windows), then measure_pair
# sets SHOWN_W and SHOWN_H (the picture's size as shown fitted) and PAD_X
# and PAD_Y (where it sits in its window).

# The pointer over either window outlines what it points at and shows a
# readout, which a screenshot of the view must not hold: the mouse helpers
# note that it is there, and a screenshot moves it away first, off both
# windows, and lets the windows draw again.
POINTER_OVER=yes
pointer_away() {
  [ "$POINTER_OVER" = yes ] || return 0
  xdotool mousemove 0 0
  sleep 0.3
  POINTER_OVER=no
}

# The picture's part of a screenshot of WINDOW: a picture smaller than the
# toolkit's smallest window sits centred in it, PAD_X and PAD_Y from its
# corner.
shot() {  # WINDOW FILE
  pointer_away
  import -window "$1" "$2.whole.png" 2>/dev/null || return 1
  convert "$2.whole.png" -crop "${SHOWN_W}x$SHOWN_H+$PAD_X+$PAD_Y" +repage "$2"
}

# Waits until WINDOW shows its picture enlarged ZOOM times, at another
# offset than BEFORE when given; prints the view's offset, in screen
# pixels. False when no such view comes.
zoomed_offset() {  # WINDOW ZOOM [BEFORE]
  local offset
  for _ in $(seq 30); do
    if shot "$1" "$SCRATCH/zoomed.png" &&
      offset=$("$PICTURE_TOOL" zoomed "$SCRATCH/zoomed.png" "$2" 2>/dev/null) &&
      [ "$offset" != "${3:-}" ]; then
      echo "$offset"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits until WINDOW shows the same as the screenshot FILE.
shows() {  # WINDOW FILE
  for _ in $(seq 30); do
    shot "$1" "$SCRATCH/now.png" &&
      "$PICTURE_TOOL" same "$SCRATCH/now.png" "$2" >/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Mouse actions at points of a window's picture.
at() {  # WINDOW X Y -> xdotool's arguments for that point
  echo "--window $1 $(($2 + PAD_X)) $(($3 + PAD_Y))"
}
wheel() {  # WINDOW X Y BUTTON (4 in, 5 out)
  POINTER_OVER=yes
  # shellcheck disable=SC2046
  xdotool mousemove $(at "$1" "$2" "$3") click "$4"
}
drag() {  # WINDOW X Y DX DY
  POINTER_OVER=yes
  # shellcheck disable=SC2046
  xdotool mousemove $(at "$1" "$2" "$3") mousedown 1 \
    mousemove_relative -- "$4" "$5" mouseup 1
}

# Zooms in at the picture point X Y of Orig, a notch at a time, each once
# the last has been drawn, until a zoom-ZOOM view stands; prints its
# offset.
zoom_in_to() {  # ZOOM X Y
  local offset
  for _ in 1 2 3 4 5 6; do
    shot "$ORIG" "$SCRATCH/before.png"
    wheel "$ORIG" "$2" "$3" 4
    for _ in $(seq 30); do
      shot "$ORIG" "$SCRATCH/zoomed.png"
      "$PICTURE_TOOL" same "$SCRATCH/zoomed.png" "$SCRATCH/before.png" >/dev/null || break
      sleep 0.1
    done
    offset=$("$PICTURE_TOOL" zoomed "$SCRATCH/zoomed.png" "$1" 2>/dev/null) &&
      { echo "$offset"; return 0; }
  done
  return 1
}

# Waits until both windows keep their places and sizes for a moment.
wait_until_placed() {  # ORIG RESULT
  local last="" now
  for _ in $(seq 40); do
    now="$(xdotool getwindowgeometry "$1" "$2" 2>/dev/null)"
    [ -n "$now" ] && [ "$now" = "$last" ] && return 0
    last=$now
    sleep 0.25
  done
}


# Sets the picture's size, its size as shown fitted in ORIG and where it
# sits there, for a picture of PICTURE_W x PICTURE_H.
measure_pair() {  # PICTURE_W PICTURE_H
  POINTER_OVER=yes
  PICTURE_W=$1 PICTURE_H=$2
  eval "$(xdotool getwindowgeometry --shell "$ORIG")"
  SHOWN_W=$((WIDTH < PICTURE_W ? WIDTH : PICTURE_W))
  SHOWN_H=$((PICTURE_H * SHOWN_W / PICTURE_W))
  PAD_X=$(((WIDTH - SHOWN_W) / 2)) PAD_Y=$(((HEIGHT - SHOWN_H) / 2))
}
