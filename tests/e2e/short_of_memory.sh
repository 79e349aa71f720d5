# Memory for one sample at a time but not for three. Where the headers
# tell the samples' size, the run sees that before it starts and prepares
# no sample ahead; where they do not (a compressed picture), a sample
# prepared ahead runs short and is prepared again alone. Either way the run
# writes just what, and in the order, it writes with memory to spare.
. "$(dirname "$0")/common.sh"

require_tools strace

all="L0 R0 L1 R1 L2 R2 L3 R3 "

# What the program needs to say its version: its libraries, in MB.
base=""
for megabytes in $(seq 5 5 500); do
  if (ulimit -v $((megabytes * 1024)) && "$OBJCOUNT" --version >/dev/null 2>&1); then
    base=$megabytes
    break
  fi
done
[ -n "$base" ] || { fail "no limit lets the program say its version"; finish; }

# Four 48-MP pictures, 336 MB of working set each (7 bytes a pixel), with
# room for one and a half: the run goes one sample at a time from the
# start, so no allocation ever fails.
folder=$(fresh_folder large-samples)
convert -size 8000x6000 xc:black -fill red -draw "rectangle 100,100 5000,4000" \
  -fill white -draw "circle 6000,3000 6000,4500" "BMP3:$folder/Sample0.bmp"
for n in 1 2 3; do ln -f "$folder/Sample0.bmp" "$folder/Sample$n.bmp"; done
(cd "$folder" && env -u DISPLAY "$OBJCOUNT" </dev/null >/dev/null 2>&1)
mkdir "$folder/reference"
mv "$folder"/Result?.bmp "$folder"/result*.txt "$folder/reference/"
limit=$((base + 504))
expect_eq "48-MP samples in $limit MB" "$all" "$(headless_events "$folder" "$limit")"
grep "= -1 ENOMEM" "$SCRATCH/trace" &&
  fail "48-MP samples in $limit MB: an allocation failed on the way"
for file in "$folder"/reference/*; do
  cmp -s "$file" "$folder/$(basename "$file")" ||
    fail "48-MP samples in $limit MB: $(basename "$file") differs"
done
rm -rf "$folder"

# Samples stored compressed (zip-compressed TIFF under the usual names),
# whose size the run does not look for in their headers (it does in a
# PNG's and a JPEG's), W x H pixels each, in FOLDER.
make_compressed_samples() {  # FOLDER W H
  local n
  for n in 0 1 2 3; do
    convert -size "$2x$3" xc:black -fill red \
      -draw "rectangle $(($2 / 30)),$(($3 / 20)) $(($2 * 2 / 3)),$(($3 * 3 / 4))" \
      -fill white -draw "circle $(($2 * 4 / 5)),$(($3 / 2)) $(($2 * 4 / 5)),$(($3 * 2 / 3 + n))" \
      -alpha off -depth 8 -compress zip "TIFF:$1/Sample$n.bmp"
  done
}

# The lowest limit, in steps of STEP MB, at which a run in FOLDER completes.
lowest_limit() {  # FOLDER FROM STEP
  local megabytes
  for megabytes in $(seq "$2" "$3" 2000); do
    # (Just above what the reader's libraries need, one of them may fail
    # to start up and abort the process.)
    if (ulimit -v $((megabytes * 1024)) && cd "$1" &&
      env -u DISPLAY "$OBJCOUNT" </dev/null >/dev/null 2>&1) 2>/dev/null; then
      echo "$megabytes"
      return
    fi
  done
}

# What the program needs to read such pictures: the reader's libraries.
folder=$(fresh_folder tiny-compressed)
make_compressed_samples "$folder" 64 48
base=$(lowest_limit "$folder" 100 5)
[ -n "$base" ] || { fail "no limit lets the run read compressed pictures"; finish; }

# Four 17.5-MP compressed samples. The limit is the lowest, in steps of
# 10 MB, at which the run completes: too little for three samples'
# pictures at once.
folder=$(fresh_folder short-of-memory)
make_compressed_samples "$folder" 5000 3500
(cd "$folder" && env -u DISPLAY "$OBJCOUNT" </dev/null >/dev/null 2>&1)
mkdir "$folder/reference"
mv "$folder"/Result?.bmp "$folder"/result*.txt "$folder/reference/"
limit=$(lowest_limit "$folder" "$base" 10)
# One sample at a time needs the libraries and one working set: 70 MB
# here, the picture and its label image (the result is painted over the
# picture). A run that needs room for half a working set more holds two at
# once somewhere.
if [ -z "$limit" ]; then
  fail "short of memory: no limit lets the run complete"
else
  [ "$limit" -lt $((base + 105)) ] ||
    fail "short of memory: the run needs $limit MB, more than one working set beside $base MB for the reader"
  expect_eq "short of memory ($limit MB)" "$all" "$(headless_events "$folder" "$limit")"
  grep -q "= -1 ENOMEM" "$SCRATCH/trace" ||
    fail "short of memory ($limit MB): memory never ran short"
  for file in "$folder"/reference/*; do
    cmp -s "$file" "$folder/$(basename "$file")" ||
      fail "short of memory ($limit MB): $(basename "$file") differs"
  done
fi

# A picture whose header claims more pixels than the memory holds is
# refused before it is read, saying what it needs and what there is; the
# others are counted. The same 12-MP picture is counted plainly in a limit
# where the options that cost most a pixel leave it no room.
folder=$(fresh_folder beyond-memory)
/usr/bin/python3 - "$folder/huge.jpg" <<'PYTHON'
import io, struct, sys
from PIL import Image
data = io.BytesIO()
Image.new("RGB", (16, 16), (200, 0, 0)).save(data, "JPEG")
jpeg = bytearray(data.getvalue())
frame = jpeg.index(b"\xff\xc0")
jpeg[frame + 5:frame + 9] = struct.pack(">HH", 15000, 20000)  # 300 MP
open(sys.argv[1], "wb").write(bytes(jpeg))
PYTHON
"$PICTURE_TOOL" photo 4000 3000 "$folder/photo.bmp"
(ulimit -v $(((base + 600) * 1024)) && cd "$folder" &&
  env -u DISPLAY "$OBJCOUNT" --limit --keep-going huge.jpg Sample0.bmp \
    </dev/null >"$SCRATCH/out" 2>"$SCRATCH/err")
expect_eq "beyond memory: status" 1 "$?"
grep -qE "^objcount: huge.jpg: a picture of 300.0 megapixels, which would need 2.[0-9] GB of memory, more than the [0-9.]+ MB left; left out$" \
  "$SCRATCH/err" || fail "beyond memory: no reason: $(cat "$SCRATCH/err")"
expect_eq "beyond memory: counted" "Sample0.bmp" \
  "$(tail -n +2 "$folder/$count_report" | cut -d, -f1)"
# Two bytes a component: the header of a 16-bit RGB PNG asks for three
# bytes a pixel more than its 8-bit twin's, for its 16-bit pixels.
/usr/bin/python3 - "$folder" <<'PYTHON'
import struct, sys, zlib
def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data)))
for name, depth in (("deep.png", 16), ("shallow.png", 8)):
    header = struct.pack(">IIBBBBB", 10000, 5000, depth, 2, 0, 0, 0)
    with open(f"{sys.argv[1]}/{name}", "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(b"")) + chunk(b"IEND", b""))
PYTHON
(ulimit -v $(((base + 300) * 1024)) && cd "$folder" &&
  env -u DISPLAY "$OBJCOUNT" --limit --keep-going deep.png shallow.png \
    </dev/null >"$SCRATCH/out" 2>"$SCRATCH/err")
needs() {  # PICTURE
  sed -n "s/^objcount: $1: a picture of 50.0 megapixels, which would need \([0-9.]*\) MB of memory.*/\1/p" \
    "$SCRATCH/err"
}
expect_eq "16 bits in the plan: three bytes a pixel more" 150.0 \
  "$(awk -v a="$(needs deep.png)" -v b="$(needs shallow.png)" \
    'BEGIN {printf "%.1f", a - b}')"
for options in "" "--split --fill-holes --no-limit --min-area 0 --table t.csv"; do
  # Word splitting of the options is meant.
  # shellcheck disable=SC2086
  (ulimit -v $(((base + 600) * 1024)) && cd "$folder" &&
    env -u DISPLAY "$OBJCOUNT" $options photo.bmp \
      </dev/null >"$SCRATCH/out" 2>"$SCRATCH/err")
  status=$?
  if [ -z "$options" ]; then
    expect_eq "12 MP plainly: status" 0 "$status"
  else
    expect_eq "12 MP under [$options]: status" 1 "$status"
    grep -q "^objcount: photo.bmp: a picture of 12.0 megapixels, which would need" \
      "$SCRATCH/err" || fail "12 MP under [$options]: no reason: $(cat "$SCRATCH/err")"
  fi
done

# The library's reader loaded under every limit around what it needs (a
# PPM, which only the library reads): a run completes, or stops with the
# reason; it never aborts.
folder=$(fresh_folder reader-start-up)
convert "$EXAMPLES/Sample0.bmp" "PPM:$folder/Sample0.bmp"
for megabytes in $(seq 100 10 400); do
  (ulimit -v $((megabytes * 1024)) && cd "$folder" &&
    env -u DISPLAY "$OBJCOUNT" </dev/null >"$SCRATCH/out" 2>"$SCRATCH/err")
  status=$?
  if [ "$status" -gt 1 ]; then
    fail "the reader in $megabytes MB: status $status: $(tail -n 2 "$SCRATCH/err")"
  elif [ "$status" -eq 1 ]; then
    # "not found image!" with the cause on standard error, or the picture
    # and the failure in the stop's own line.
    if ! grep -q "^objcount: Sample[0-3].bmp: " "$SCRATCH/err" &&
      ! grep -qx "Sample[0-3].bmp: .*" "$SCRATCH/out"; then
      fail "the reader in $megabytes MB: a stop without its reason: $(cat "$SCRATCH/out" "$SCRATCH/err")"
    fi
  fi
done

finish
