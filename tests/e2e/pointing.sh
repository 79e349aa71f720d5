# Pointing at a sample's windows on a 1920 x 1080 desktop with openbox,
# with XTest pointer movements: over a counted region, both windows outline
# it along its border, one screen pixel wide, at the fitted view and at 4x,
# and a tooltip stands at the pointer; over a speck the outline is
# another colour; over background, and with the pointer off both windows,
# nothing is drawn. A drag that ends off both windows moves the views the
# whole distance. A key still moves on, and the saved files are those of a
# run without a display. Under --exclude-edges, a region cut by the border
# is outlined as one left out.
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/x_server.sh"

require_tools Xvfb openbox xdotool xprop import convert

XVFB_PID="" WM_PID="" RUN_PID=""
trap 'stop_desktop; rm -rf "$SCRATCH"' EXIT

REGION_OUTLINE="#FFFF00"
SPECK_OUTLINE="#FF00FF"

# How many pixels of the colour FILE holds, and their bounding box.
count_of() {  # FILE COLOUR
  convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" \
    -format "%[fx:round(mean*w*h)]" info:
}
box_of() {  # FILE COLOUR
  convert "$1" -fill black +opaque "$2" -format "%@" info:
}

# Screenshots WINDOW into FILE once it holds COUNT pixels of COLOUR (the
# windows draw again a moment after the pointer moves); false when it never
# does.
shot_with() {  # WINDOW FILE COLOUR COUNT
  for _ in $(seq 30); do
    import -window "$1" "$2" 2>/dev/null &&
      [ "$(count_of "$2" "$3")" = "$4" ] && return 0
    sleep 0.1
  done
  return 1
}

# The outline of a W x H rectangle whose top left corner the window shows
# at X Y: exactly the one-pixel ring around it, in COLOUR, and nothing
# else in that colour.
expect_ring() {  # LABEL WINDOW COLOUR X Y W H
  local label=$1 window=$2 colour=$3 x=$4 y=$5 w=$6 h=$7
  local ring=$((2 * (w + h) - 4))
  shot_with "$window" "$SCRATCH/ring.png" "$colour" "$ring" ||
    { fail "$label: no ring of $ring pixels (found $(count_of "$SCRATCH/ring.png" "$colour"))"; return; }
  expect_eq "$label: the ring's box" "${w}x$h+$x+$y" "$(box_of "$SCRATCH/ring.png" "$colour")"
  convert "$SCRATCH/ring.png" -crop "$((w - 2))x$((h - 2))+$((x + 1))+$((y + 1))" +repage \
    "$SCRATCH/inside.png"
  expect_eq "$label: nothing drawn inside the ring" 0 "$(count_of "$SCRATCH/inside.png" "$colour")"
}

# The visible tooltip windows, and whether one stands near the screen
# point X Y.
tooltips() {
  local id
  for id in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null |
      grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && echo "$id"
  done
}
expect_tooltip_near() {  # LABEL X Y
  local id found=""
  for _ in $(seq 30); do
    for id in $(tooltips); do
      eval "$(xdotool getwindowgeometry --shell "$id")"
      [ $((X - $2)) -ge -40 ] && [ $((X - $2)) -le 40 ] &&
        [ $((Y - $3)) -ge -10 ] && [ $((Y - $3)) -le 60 ] && found=$id
    done
    [ -n "$found" ] && return 0
    sleep 0.1
  done
  fail "$1: no tooltip at the pointer"
}

# Four samples in FOLDER: 300 x 200 on black, shown 1:1, a 40 x 30 red
# region at 130, 85 and one more red rectangle; and FOLDER/reference, the
# same run without a display.
samples_with() {  # FOLDER RECTANGLE [OPTION...]
  local folder=$1 rectangle=$2
  shift 2
  mkdir -p "$folder/reference"
  convert -size 300x200 xc:black -fill red -draw "rectangle 130,85 169,114" \
    -draw "rectangle $rectangle" -type TrueColor "BMP3:$folder/Sample0.bmp"
  for n in 1 2 3; do cp "$folder/Sample0.bmp" "$folder/Sample$n.bmp"; done
  cp "$folder"/Sample?.bmp "$folder/reference"/
  run_headless "$folder/reference" "$@"
}

# A key in each sample's windows in turn, from the first pair's on; then
# the run must end with the files of the run without a display.
press_through_samples() {  # LABEL FOLDER
  local seen="$ORIG $RESULT" n
  xdotool windowfocus "$RESULT" key space
  for n in 1 2 3; do
    ORIG=$(wait_for_window Orig "$seen") || { fail "$1: no Orig for $n"; break; }
    seen="$seen $ORIG"
    sleep 0.3
    xdotool windowfocus "$ORIG" key space
  done
  expect_run_ended_as "$1" "$2" "$2/reference"
}

# The first samples' other rectangle: a 4 x 4 speck at 20, 20.
folder=$(fresh_folder pointing)
samples_with "$folder" "20,20 23,23"

start_desktop 1920x1080 with-wm
xdotool mousemove 0 0
(cd "$folder" && exec "$OBJCOUNT" </dev/null >stdout.txt 2>stderr.txt) &
RUN_PID=$!
ORIG=$(wait_for_window Orig "") && RESULT=$(wait_for_window Result "") ||
  { fail "no windows"; finish; }
sleep 1

# Fitted (here 1:1): the region's own border pixels, in both windows.
xdotool mousemove --window "$ORIG" 150 100
expect_ring "fitted, Orig" "$ORIG" "$REGION_OUTLINE" 130 85 40 30
expect_ring "fitted, Result" "$RESULT" "$REGION_OUTLINE" 130 85 40 30
eval "$(xdotool getmouselocation --shell)"
expect_tooltip_near "fitted" "$X" "$Y"

# Over the speck, from Result: the other colour, in both.
xdotool mousemove --window "$RESULT" 21 22
expect_ring "speck, Orig" "$ORIG" "$SPECK_OUTLINE" 20 20 4 4
expect_ring "speck, Result" "$RESULT" "$SPECK_OUTLINE" 20 20 4 4
shot_with "$ORIG" "$SCRATCH/speck.png" "$REGION_OUTLINE" 0 ||
  fail "speck: a region is outlined too"

# Over background, and off both windows: no outline at all.
xdotool mousemove --window "$ORIG" 250 30
shot_with "$ORIG" "$SCRATCH/background.png" "$SPECK_OUTLINE" 0 &&
  [ "$(count_of "$SCRATCH/background.png" "$REGION_OUTLINE")" = 0 ] ||
  fail "background: an outline is drawn"
expect_tooltip_near "background" "$(($(xdotool getmouselocation --shell | sed -n 's/^X=//p')))" \
  "$(($(xdotool getmouselocation --shell | sed -n 's/^Y=//p')))"
xdotool mousemove --window "$ORIG" 150 100
shot_with "$ORIG" "$SCRATCH/again.png" "$REGION_OUTLINE" 136 || fail "no outline again"
xdotool mousemove 0 0
shot_with "$RESULT" "$SCRATCH/away.png" "$REGION_OUTLINE" 0 || fail "away: the outline stays"
for _ in $(seq 30); do [ -z "$(tooltips)" ] && break; sleep 0.1; done
[ -z "$(tooltips)" ] || fail "away: the tooltip stays"

# 4x, two notches about the region's centre, which stays under the
# pointer: the region shown 160 x 120 from 70, 40; its outline the ring
# around that. Each window is looked at with the pointer (and its
# tooltip) over the other.
xdotool mousemove --window "$ORIG" 150 100 click 4
sleep 0.5
xdotool click 4
sleep 0.5
xdotool mousemove --window "$RESULT" 150 100
expect_ring "4x, Orig" "$ORIG" "$REGION_OUTLINE" 70 40 160 120
xdotool mousemove --window "$ORIG" 150 100
expect_ring "4x, Result" "$RESULT" "$REGION_OUTLINE" 70 40 160 120

# A drag in Result that ends below it, off both windows: both views move
# the whole 60 pixels, the region down to 70, 100, its foot now below the
# client. Off the windows, no outline: the region is found by its red in
# Orig.
xdotool mousemove --window "$RESULT" 150 180 mousedown 1 sleep 0.2 \
  mousemove_relative -- 0 30 sleep 0.2 mousemove_relative -- 0 30 sleep 0.2 mouseup 1
sleep 0.3
xdotool mousemove 0 0
shot_with "$ORIG" "$SCRATCH/dragged.png" "$REGION_OUTLINE" 0 || fail "dragged: the outline stays"
expect_eq "drag out of the window" "160x100+70+100" "$(box_of "$SCRATCH/dragged.png" "#FF0000")"

# Keys still move on; the files are those of a headless run.
press_through_samples "pointing" "$folder"

# Under --exclude-edges a region cut by the border is outlined as one left
# out, whole, and the region inside as counted.
edges=$SCRATCH/edges
samples_with "$edges" "0,50 29,79" --exclude-edges
(cd "$edges" && exec "$OBJCOUNT" --exclude-edges </dev/null >stdout.txt 2>stderr.txt) &
RUN_PID=$!
# The first run's windows are gone, and their ids may come again.
ORIG=$(wait_for_window Orig "") && RESULT=$(wait_for_window Result "") ||
  { fail "--exclude-edges: no windows"; finish; }
sleep 1
# Each window is looked at with the pointer (and its tooltip) over the
# other.
xdotool mousemove --window "$RESULT" 10 60
expect_ring "cut by the border, Orig" "$ORIG" "$SPECK_OUTLINE" 0 50 30 30
xdotool mousemove --window "$ORIG" 10 60
expect_ring "cut by the border, Result" "$RESULT" "$SPECK_OUTLINE" 0 50 30 30
xdotool mousemove --window "$ORIG" 150 100
expect_ring "--exclude-edges, counted" "$RESULT" "$REGION_OUTLINE" 130 85 40 30
press_through_samples "--exclude-edges" "$edges"
stop_desktop

finish
