#!/usr/bin/env bash
# Side by side in one run: whole runs without a display on four 12-MP
# samples, in a fresh folder each run (as a first run is: no Result files
# yet) and in one folder each (the results of its own run before replaced,
# as when a person runs it again), on all the processors allowed and on
# two; beside them the floors, reading and writing the same four pictures
# and nothing else: plain_copy_threads with read(2) and write(2) on four
# threads, a thread a file, plain_copy the same one after another on one
# thread, read_write_only one after another with the codec library. Then
# the small examples, and, under Xvfb, launch to the first windows and key
# press to the next windows. An earlier build's objcount, when given, is
# measured beside this one. The median is the figure; the best run shows
# what a run costs when nothing else on the machine gets in its way.
#
#   bash bench/compare.sh BUILD_DIR [EARLIER_OBJCOUNT] [RUNS]
#   (HEADLESS_ONLY=1: without the window latency)
set -euo pipefail
build=$(cd "$1" && pwd)
earlier=${2:-}
# Each run is in a folder of its own: a path given from here is made whole.
case $earlier in /* | "") ;; */*) earlier="$PWD/$earlier" ;; esac
runs=${3:-11}
root=$(cd "$(dirname "$0")/.." && pwd)
programs=("$build/objcount")
[ -n "$earlier" ] && programs+=("$earlier")
floors=("$build/bench/plain_copy_threads" "$build/bench/plain_copy"
  "$build/bench/read_write_only")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-compare-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

. "$root/bench/timing.sh"

compare_in() {  # FOLDER FRESH PROCESSORS LABEL WITH_FLOORS
  local folder=$1 fresh=$2 processors=$3 label=$4 with_floors=$5 r p order
  local all=("${programs[@]}")
  [ "$with_floors" = yes ] && all+=("${floors[@]}")
  for p in "${!all[@]}"; do : >"$scratch/run$p.txt"; done
  for ((r = 0; r < runs; r++)); do
    round_order ${#all[@]}
    for p in "${order[@]}"; do
      seconds "$folder" "$fresh" "$processors" "$p" "${all[$p]}" >>"$scratch/run$p.txt"
    done
  done
  echo "$label:"
  local threads="" threads_best="" plain="" library=""
  if [ "$with_floors" = yes ]; then
    threads=$(median <"$scratch/run${#programs[@]}.txt")
    threads_best=$(best <"$scratch/run${#programs[@]}.txt")
    plain=$(median <"$scratch/run$((${#programs[@]} + 1)).txt")
    library=$(median <"$scratch/run$((${#programs[@]} + 2)).txt")
  fi
  for p in "${!all[@]}"; do
    local t b
    t=$(median <"$scratch/run$p.txt")
    b=$(best <"$scratch/run$p.txt")
    printf "  %-44s %.4f s" "${all[$p]}" "$t"
    [ -n "$plain" ] && awk -v t="$t" -v f="$threads" -v p="$plain" -v l="$library" \
      'BEGIN {printf "  %.2f x plain_copy_threads, %.2f x plain_copy, %.2f x read_write_only", t / f, t / p, t / l}'
    printf "   best %.4f s" "$b"
    [ -n "$plain" ] && awk -v b="$b" -v f="$threads_best" 'BEGIN {printf " %.2f x", b / f}'
    echo
  done
}

echo "median of $runs interleaved runs each, $(nproc) processors; the best run beside it,"
echo "as against the best of plain_copy_threads"
mkdir "$scratch/large" "$scratch/small"
"$build/bench/make_bench_samples" "$scratch/large" 12
compare_in "$scratch/large" fresh all "four 12-MP samples, a fresh folder each run" yes
compare_in "$scratch/large" same all "four 12-MP samples, one folder each, its results replaced" yes
compare_in "$scratch/large" fresh 0,1 "four 12-MP samples, a fresh folder each run, 2 processors" yes
cp "$root"/examples/Sample?.bmp "$scratch/small"/
compare_in "$scratch/small" fresh all "the examples, a fresh folder each run" no
if [ -z "${HEADLESS_ONLY:-}" ] && command -v Xvfb >/dev/null && command -v openbox >/dev/null; then
  bash "$root/bench/window_latency.sh" "$build" 5 "${programs[@]}"
fi
