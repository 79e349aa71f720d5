# Memory for one sample at a time but not for three: a sample prepared
# ahead runs short and is prepared again alone, and the run writes just
# what, and in the order, it writes with memory to spare.
. "$(dirname "$0")/common.sh"

command -v strace >/dev/null || { fail "strace is not installed"; finish; }

all="L0 O0 T L1 O1 T L2 O2 T L3 O3 T "

# Four 6-MP samples. The limit is the lowest, in steps of 10 MB, at which
# the run completes: too little for three samples' pictures at once.
folder=$(fresh_folder short-of-memory)
for n in 0 1 2 3; do "$PICTURE_TOOL" photo 3000 2000 "$folder/Sample$n.bmp"; done
(cd "$folder" && env -u DISPLAY "$OBJCOUNT" </dev/null >/dev/null 2>&1)
mkdir "$folder/reference"
mv "$folder"/Result?.bmp "$folder"/result*.txt "$folder/reference/"
limit=""
for megabytes in $(seq 60 10 2000); do
  if (ulimit -v $((megabytes * 1024)) && cd "$folder" &&
    env -u DISPLAY "$OBJCOUNT" </dev/null >/dev/null 2>&1); then
    limit=$megabytes
    break
  fi
done
# One sample at a time needs the libraries (what the program needs to say
# its version) and one working set: 7 bytes a pixel, 42 MB here. A run
# that needs room for half a working set more holds two at once somewhere.
base=""
for megabytes in $(seq 5 5 500); do
  if (ulimit -v $((megabytes * 1024)) && "$OBJCOUNT" --version >/dev/null 2>&1); then
    base=$megabytes
    break
  fi
done
if [ -z "$limit" ]; then
  fail "short of memory: no limit lets the run complete"
else
  [ -n "$base" ] && [ "$limit" -lt $((base + 63)) ] ||
    fail "short of memory: the run needs $limit MB, more than one working set beside ${base:-?} MB for the libraries"
  expect_eq "short of memory ($limit MB)" "$all" "$(headless_events "$folder" "$limit")"
  grep -q "= -1 ENOMEM" "$SCRATCH/trace" ||
    fail "short of memory ($limit MB): memory never ran short"
  for file in "$folder"/reference/*; do
    cmp -s "$file" "$folder/$(basename "$file")" ||
      fail "short of memory ($limit MB): $(basename "$file") differs"
  done
fi

finish
