#!/usr/bin/env bash
# Side by side in one run: a whole run without a display on four 12-MP
# samples against read_write_only (reading and writing the four pictures
# one after another, nothing else); a run on the small examples; and, under
# Xvfb, launch to the first windows and key press to the next windows. An
# earlier build's objcount, when given, is measured beside this one.
#
#   bash bench/compare.sh BUILD_DIR [EARLIER_OBJCOUNT] [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
earlier=${2:-}
runs=${3:-11}
root=$(cd "$(dirname "$0")/.." && pwd)
programs=("$build/objcount")
[ -n "$earlier" ] && programs+=("$earlier")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-compare-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

seconds() {  # COMMAND... -> wall seconds of one run
  /usr/bin/time -f "%e" -o "$scratch/time.txt" "$@" >/dev/null 2>&1 </dev/null
  cat "$scratch/time.txt"
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Runs are interleaved, so that a busy moment of the machine falls on all
# of them alike.
compare_in() {  # FOLDER LABEL FLOOR_COMMAND-or-empty
  local folder=$1 label=$2 floor=$3 r p
  : >"$scratch/floor.txt"
  for p in "${!programs[@]}"; do : >"$scratch/run$p.txt"; done
  for ((r = 0; r < runs; r++)); do
    for p in "${!programs[@]}"; do
      (cd "$folder" && seconds env -u DISPLAY "${programs[$p]}") >>"$scratch/run$p.txt"
    done
    [ -n "$floor" ] && (cd "$folder" && seconds "$floor") >>"$scratch/floor.txt"
  done
  local base=""
  [ -n "$floor" ] && base=$(median <"$scratch/floor.txt") &&
    printf "%-34s read_write_only %.3f s\n" "$label" "$base"
  for p in "${!programs[@]}"; do
    local t
    t=$(median <"$scratch/run$p.txt")
    printf "%-34s %s %.3f s" "$label" "${programs[$p]}" "$t"
    [ -n "$base" ] && awk -v t="$t" -v b="$base" 'BEGIN {printf ", %.2f x read_write_only", t / b}'
    echo
  done
}

echo "median of $runs runs each, $(nproc) cores"
mkdir "$scratch/large" "$scratch/small"
"$build/bench/make_bench_samples" "$scratch/large" 12
compare_in "$scratch/large" "four 12-MP samples, no display" "$build/bench/read_write_only"
cp "$root"/examples/Sample?.bmp "$scratch/small"/
compare_in "$scratch/small" "the examples, no display" ""
if command -v Xvfb >/dev/null && command -v openbox >/dev/null; then
  bash "$root/bench/window_latency.sh" "$build" 5 "${programs[@]}"
fi
