# Where the windows stand on a desktop, for pictures of many sizes, on two
# private X servers: 1920 x 1080 with the openbox window manager, and
# 1024 x 768 without one. For every sample both windows lie wholly on the
# screen, "Result" right of "Orig" without overlap and level with it; a
# pair that fits shows both pictures pixel for pixel, a pair that does not
# shows both scaled alike, aspect kept, nearly as large as the screen
# allows. Key presses end the run with status 0 and the saved files are
# those of a run without a display.
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/x_server.sh"

require_tools Xvfb openbox xdotool xwininfo xprop import

XVFB_PID="" WM_PID="" RUN_PID=""
trap 'stop_desktop; rm -rf "$SCRATCH"' EXIT

# NAME WIDTH HEIGHT, and whether the pair fits on each desktop.
pictures="
small     400  300  fits     fits
vga       640  480  fits     scaled
tall      500  700  fits     fits
sxga     1280  960  scaled   scaled
uxga     1600 1200  scaled   scaled
camera   4000 3000  scaled   scaled
strip    3200  120  scaled   scaled
column    180 1800  scaled   scaled
thin        1  500  tiny     tiny
flat      300    1  tiny     tiny
speck      40   40  tiny     tiny
"
mkdir -p "$SCRATCH/pictures"
while read -r name width height _; do
  [ -z "$name" ] && continue
  "$PICTURE_TOOL" photo "$width" "$height" "$SCRATCH/pictures/$name.bmp"
done <<<"$pictures"
# Four samples per run.
runs=("small vga tall sxga" "uxga camera strip column" "thin flat speck small")

kind_of() {  # NAME DESKTOP(1 or 2)
  awk -v n="$1" -v d="$2" '$1 == n { print $(3 + d) }' <<<"$pictures"
}

# "X Y WIDTH HEIGHT" of a window's own area on the screen.
client_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4}
    /Absolute upper-left Y/ {y = $4} /Width:/ {w = $2} /Height:/ {h = $2}
    END {print x, y, w, h}'
}

# "LEFT RIGHT TOP BOTTOM" of the frame the window manager adds.
frame_of() {
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$')
  [ -n "$extents" ] && echo "${extents//,/}" || echo "0 0 0 0"
}

# "X Y WIDTH HEIGHT" of a window with its frame.
outer_of() {
  local x y w h l r t b
  read -r x y w h <<<"$(client_of "$1")"
  read -r l r t b <<<"$(frame_of "$1")"
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# Waits until neither window has moved or changed size for half a second.
wait_until_still() {  # ORIG RESULT
  local last="" now
  for _ in $(seq 50); do
    now="$(outer_of "$1") $(outer_of "$2")"
    [ "$now" = "$last" ] && return 0
    last=$now
    sleep 0.25
  done
}

shot_shows() {  # MODE(same|close) WINDOW FILE PICTURE
  for _ in $(seq 20); do
    import -window "$2" "$3" 2>/dev/null &&
      "$PICTURE_TOOL" "$1" "$3" "$4" >/dev/null && return 0
    sleep 0.2
  done
  "$PICTURE_TOOL" "$1" "$3" "$4"
  return 1
}

check_sample() {  # LABEL ORIG RESULT KIND SAMPLE REFERENCE_RESULT SCREEN_W SCREEN_H
  local label=$1 orig=$2 result=$3 kind=$4 sample=$5 reference=$6 sw=$7 sh=$8
  local ox oy ow oh rx ry rw rh ocx ocy ocw och rcx rcy rcw rch width height
  read -r ox oy ow oh <<<"$(outer_of "$orig")"
  read -r rx ry rw rh <<<"$(outer_of "$result")"
  read -r ocx ocy ocw och <<<"$(client_of "$orig")"
  read -r rcx rcy rcw rch <<<"$(client_of "$result")"
  read -r width height _ <<<"$("$PICTURE_TOOL" size "$sample")"
  for window in "Orig $ox $oy $ow $oh" "Result $rx $ry $rw $rh"; do
    read -r name x y w h <<<"$window"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$sw" ] &&
      [ $((y + h)) -le "$sh" ] ||
      fail "$label: $name ($x $y $w $h) is not wholly on the ${sw}x$sh screen"
  done
  [ "$rx" -ge $((ox + ow)) ] || fail "$label: Result at $rx overlaps Orig ($ox + $ow)"
  expect_eq "$label: Result level with Orig" "$ocy" "$rcy"
  case $kind in
    fits)
      expect_eq "$label: Orig size" "${width}x$height" "${ocw}x$och"
      expect_eq "$label: Result size" "${width}x$height" "${rcw}x$rch"
      shot_shows same "$orig" "$SCRATCH/orig.png" "$sample" ||
        fail "$label: Orig does not show the picture pixel for pixel"
      shot_shows same "$result" "$SCRATCH/result.png" "$reference" ||
        fail "$label: Result does not show the result picture pixel for pixel"
      ;;
    scaled)
      expect_eq "$label: both windows the same size" "${ocw}x$och" "${rcw}x$rch"
      [ "$ocw" -lt "$width" ] || fail "$label: not scaled down ($ocw of $width)"
      # Aspect kept, to the rounding of one pixel; but a window is never
      # narrower or lower than the toolkit's smallest (under 100 pixels),
      # which pads a thin strip.
      local skew=$((ocw * height - och * width))
      [ "${skew#-}" -le $((width > height ? width : height)) ] ||
        [ "$och" -lt 100 ] || [ "$ocw" -lt 100 ] ||
        fail "$label: aspect not kept: ${ocw}x$och for ${width}x$height"
      # Nearly as large as the screen allows, in one direction at least.
      [ $((100 * (ow + rw + 10))) -ge $((97 * sw)) ] ||
        [ $((100 * oh)) -ge $((97 * sh)) ] ||
        fail "$label: scaled smaller than the screen allows: $ow + $rw by $oh"
      shot_shows close "$orig" "$SCRATCH/orig.png" "$sample" ||
        fail "$label: Orig does not show the picture scaled"
      shot_shows close "$result" "$SCRATCH/result.png" "$reference" ||
        fail "$label: Result does not show the result picture scaled"
      ;;
  esac
}

run_desktop() {  # DESKTOP(1 or 2) WIDTHxHEIGHT with-wm|bare
  local desktop=$1 sw=${2%x*} sh=${2#*x} r n
  start_desktop "$2" "$3"
  for r in "${!runs[@]}"; do
    local names=(${runs[$r]}) folder reference
    folder="$SCRATCH/desktop$desktop-run$r"
    reference="$SCRATCH/reference$r"
    mkdir -p "$folder"
    for n in 0 1 2 3; do
      cp "$SCRATCH/pictures/${names[$n]}.bmp" "$folder/Sample$n.bmp"
    done
    if [ ! -d "$reference" ]; then
      mkdir -p "$reference"
      cp "$folder"/Sample?.bmp "$reference"/
      run_headless "$reference"
    fi
    (cd "$folder" && exec "$OBJCOUNT" </dev/null >stdout.txt 2>stderr.txt) &
    RUN_PID=$!
    local seen="" orig result
    for n in 0 1 2 3; do
      local label="${2} $3, ${names[$n]}"
      orig=$(wait_for_window Orig "$seen") || { fail "$label: no Orig"; break; }
      result=$(wait_for_window Result "$seen") || { fail "$label: no Result"; break; }
      seen="$seen $orig $result"
      wait_until_still "$orig" "$result"
      check_sample "$label" "$orig" "$result" "$(kind_of "${names[$n]}" "$desktop")" \
        "$folder/Sample$n.bmp" "$reference/Result$n.bmp" "$sw" "$sh"
      xdotool windowfocus "$result" key space
      for _ in $(seq 100); do
        [ -s "$folder/Result$n.bmp" ] && break
        sleep 0.1
      done
    done
    expect_run_ended_as "$2 $3, run $r" "$folder" "$reference"
  done
  stop_desktop
}

run_desktop 1 1920x1080 with-wm
run_desktop 2 1024x768 bare

finish
