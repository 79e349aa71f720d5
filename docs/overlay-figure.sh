#!/usr/bin/env bash
# Makes docs/overlay.png: scikit-image's coins counted with --overlay (at
# Otsu's level, holes filled, regions cut by the border left out, specks
# of 200 pixels or fewer erased), its result picture in 128 colours.
#   bash docs/overlay-figure.sh [OBJCOUNT]   (default: build/objcount)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
objcount=$(realpath "${1:-$root/build/objcount}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/coins.png" <<'PY'
import sys
from PIL import Image
from skimage import data
Image.fromarray(data.coins()).convert("RGB").resize((768, 606)).save(sys.argv[1])
PY
(cd "$work" && DISPLAY= "$objcount" --red auto --fill-holes --exclude-edges \
  --min-area 200 --overlay --results png coins.png 2>/dev/null)
convert "$work/Result0.png" -colors 128 "$root/docs/overlay.png"
