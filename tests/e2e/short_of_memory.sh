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

finish
