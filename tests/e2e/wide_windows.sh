# A 12-bit camera's picture under openbox on a private X server: the
# "Orig" window shows it stretched from its darkest value to its
# brightest, as ImageJ's automatic display range does, pixel for pixel
# (not black, as its values below 4096 would be out of 65535), and the
# "Result" window of --overlay draws over that stretched picture.
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/x_server.sh"

require_tools Xvfb openbox xdotool import
trap 'stop_desktop; rm -rf "$SCRATCH"' EXIT

folder="$SCRATCH/camera"
mkdir -p "$folder"
/usr/bin/python3 - "$folder" <<'PYTHON'
import sys
import cv2
import numpy as np
from skimage import data
folder = sys.argv[1]
# The coins as a 12-bit camera gives them: 200 to 3271, noise in the low
# bits.
coins = data.coins().astype(np.int64)
rng = np.random.default_rng(12)
picture = (200 + coins * 12 + rng.integers(0, 12, coins.shape)).astype(np.uint16)
cv2.imwrite(f"{folder}/coins12.png", picture)
low, high = int(picture.min()), int(picture.max())
scale = 256.0 / (high - low + 1)
shown = np.minimum(255, np.floor((picture - low) * scale + 0.5)).astype(np.uint8)
cv2.imwrite(f"{folder}/stretched.png", cv2.cvtColor(shown, cv2.COLOR_GRAY2BGR))
# The same in colour, whose result is painted over the picture's own
# pixels: tinted, so that its channels differ.
colour = np.dstack([picture // 2, picture, np.minimum(picture * 2, 4095)])
cv2.imwrite(f"{folder}/colour12.png", colour.astype(np.uint16))
low, high = int(colour.min()), int(colour.max())
scale = 256.0 / (high - low + 1)
shown = np.minimum(255, np.floor((colour - low) * scale + 0.5)).astype(np.uint8)
cv2.imwrite(f"{folder}/colour_stretched.png", shown)
PYTHON

# The result of --overlay is the stretched picture with the drawing over
# it: every pixel is the stretched picture's or one of the drawing's
# colours.
(cd "$folder" && env -u DISPLAY "$OBJCOUNT" --red 1500 --overlay coins12.png \
  colour12.png >/dev/null 2>&1 </dev/null)
expect_eq "--overlay on 12 bits: status" 0 "$?"
/usr/bin/python3 - "$folder" <<'PYTHON' ||
import sys
import cv2
import numpy as np
folder = sys.argv[1]
drawing = [(0, 255, 255), (0, 0, 0), (255, 255, 255), (0, 255, 0), (255, 0, 255)]
for n, name in enumerate(["stretched.png", "colour_stretched.png"]):
    stretched = cv2.imread(f"{folder}/{name}")
    result = cv2.imread(f"{folder}/Result{n}.bmp")
    other = np.any(result != stretched, axis=2)
    for colour in drawing:
        other &= ~np.all(result == colour, axis=2)
    assert not other.any(), (name, int(other.sum()))
    assert np.mean(np.all(result == stretched, axis=2)) > 0.8, name
    assert np.all(result == (0, 255, 255), axis=2).any(), name
PYTHON
  fail "--overlay on 12 bits: not the stretched picture with the drawing"

start_desktop 1200x900 with-wm
(cd "$folder" && exec "$OBJCOUNT" --red 1500 coins12.png </dev/null \
  >/dev/null 2>&1) &
RUN_PID=$!
orig=$(wait_for_window Orig "") || { fail "no Orig window"; finish; }
window_shows "$orig" "$folder/stretched.png" ||
  fail "the Orig window does not show the stretched picture"
xdotool windowfocus "$orig" key space
wait "$RUN_PID"
expect_eq "windowed 12 bits: status" 0 "$?"
RUN_PID=""
finish
