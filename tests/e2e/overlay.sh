# --overlay: on a photograph, the result picture is the photograph with
# the regions drawn over it, every pixel away from the outlines, numbers
# and marks the loaded picture's, and the outlines where the regions'
# borders are; under openbox on a private X server, the "Result" window
# shows exactly that picture.
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/x_server.sh"

require_tools Xvfb openbox xdotool import
trap 'stop_desktop; rm -rf "$SCRATCH"' EXIT

folder="$SCRATCH/coins"
mkdir -p "$folder"
/usr/bin/python3 - "$folder/coins.png" <<'PYTHON'
import sys
from PIL import Image
from skimage import data
Image.fromarray(data.coins()).convert("RGB").save(sys.argv[1])
PYTHON
(cd "$folder" && env -u DISPLAY "$OBJCOUNT" --red auto --overlay --exclude-edges \
  --max-area 4000 coins.png >/dev/null 2>&1 </dev/null)
expect_eq "--overlay: status" 0 "$?"
cp "$folder/Result0.bmp" "$SCRATCH/overlay.bmp"
(cd "$folder" && env -u DISPLAY "$OBJCOUNT" --red auto --exclude-edges \
  --max-area 4000 coins.png >/dev/null 2>&1 </dev/null)
/usr/bin/python3 - "$folder/coins.png" "$SCRATCH/overlay.bmp" \
  "$folder/Result0.bmp" "$folder/result(gravity).txt" <<'PYTHON' ||
import sys
import cv2
import numpy as np
from scipy import ndimage
picture, overlay, plain = (cv2.imread(p) for p in sys.argv[1:4])
# The counted regions, white (or a centroid mark) in the plain result.
counted = np.all(plain == 255, axis=2) | np.all(plain == (0, 255, 0), axis=2)
lines = open(sys.argv[4]).read().splitlines()[2:]
centres = [tuple(int(v) for v in line.split(", ")[1:]) for line in lines if line]
assert len(centres) > 10, len(centres)
# Their border pixels are outlined in yellow.
border = counted & ~ndimage.binary_erosion(counted, border_value=0)
yellow = np.all(overlay == (0, 255, 255), axis=2)
assert yellow[border].mean() > 0.9, yellow[border].mean()
# The rules left regions out, outlined in magenta.
magenta = np.all(overlay == (255, 0, 255), axis=2)
assert magenta.any()
# Away from the outlines (the line on a border and the dark one beside
# it), the numbers and the marks, the picture is as loaded.
outlines = ndimage.binary_dilation(yellow | magenta)
numbers = np.zeros(yellow.shape, bool)
for x, y in centres:
    numbers[max(0, y - 30):y + 4, max(0, x - 2):x + 46] = True
changed = np.any(overlay != picture, axis=2)
stray = changed & ~outlines & ~numbers
assert not stray.any(), int(stray.sum())
PYTHON
  fail "--overlay: not the photograph with its regions drawn over it"

# A grey picture and one with alpha are drawn over in three channels:
# every pixel is the picture's, or one of the drawing's colours.
(cd "$folder" && convert -size 200x150 xc:gray20 -fill gray80 \
  -draw "circle 60,60 60,30" -draw "rectangle 120,40,170,120" -depth 8 grey.png &&
  convert -size 200x150 xc:black -fill "rgba(200,30,30,1)" \
    -draw "circle 60,60 60,30" -depth 8 PNG32:alpha.png &&
  env -u DISPLAY "$OBJCOUNT" --overlay grey.png alpha.png >/dev/null 2>&1 </dev/null)
expect_eq "--overlay, grey and alpha: status" 0 "$?"
/usr/bin/python3 - "$folder" <<'PYTHON' ||
import sys
import numpy as np
from PIL import Image
folder = sys.argv[1]
drawing = [(255, 255, 0), (0, 0, 0), (255, 255, 255), (0, 255, 0), (255, 0, 255)]
for n, name in enumerate(["grey.png", "alpha.png"]):
    picture = np.asarray(Image.open(f"{folder}/{name}").convert("RGB"))
    result = np.asarray(Image.open(f"{folder}/Result{n}.bmp"))
    assert result.shape == picture.shape, (name, result.shape)
    other = np.any(result != picture, axis=2)
    for colour in drawing:
        other &= ~np.all(result == colour, axis=2)
    assert not other.any(), (name, int(other.sum()))
    assert np.all(result == (255, 255, 0), axis=2).any(), name
PYTHON
  fail "--overlay on grey and alpha: not the picture with the drawing over it"

# The "Result" window shows the overlay, pixel for pixel.
start_desktop 1600x1000 with-wm
(cd "$folder" && exec "$OBJCOUNT" --red auto --overlay --exclude-edges \
  --max-area 4000 coins.png </dev/null >/dev/null 2>&1) &
RUN_PID=$!
result=$(wait_for_window Result "") || { fail "no Result window"; finish; }
window_shows "$result" "$SCRATCH/overlay.bmp" ||
  fail "the Result window does not show the overlay"
xdotool windowfocus "$result" key space
wait "$RUN_PID"
expect_eq "windowed --overlay: status" 0 "$?"
RUN_PID=""
finish
