#!/usr/bin/env bash
# Side by side in one run: whole runs without a display on four 12-MP
# samples, in a fresh folder each run (as a first run is: no Result files
# yet) and in one folder (the results of the run before replaced), on all
# the processors allowed and on two; beside them the floors, reading and
# writing the same four pictures and nothing else: plain_copy_threads with
# read(2) and write(2) on four threads, a thread a file, plain_copy the
# same one after another on one thread, read_write_only one after another
# with the codec library. Then the small examples, and, under Xvfb, launch to the first
# windows and key press to the next windows. An earlier build's objcount,
# when given, is measured beside this one.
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

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Wall seconds of one run of the command in FOLDER (a new copy of it when
# FRESH is "fresh"), on the processors PROCESSORS ("all" or a taskset list).
seconds() {  # FOLDER FRESH PROCESSORS COMMAND
  local folder=$1 fresh=$2 processors=$3 run_in=$1 start end
  shift 3
  if [ "$fresh" = fresh ]; then
    run_in="$scratch/fresh"
    rm -rf "$run_in"
    mkdir "$run_in"
    ln "$folder"/Sample?.bmp "$run_in"/
  fi
  local pin=()
  [ "$processors" = all ] || pin=(taskset -c "$processors")
  cd "$run_in"
  start=$EPOCHREALTIME
  env -u DISPLAY "${pin[@]}" "$@" >/dev/null 2>&1 </dev/null
  end=$EPOCHREALTIME
  cd "$scratch"
  awk -v s="$start" -v e="$end" 'BEGIN {printf "%.4f\n", e - s}'
}

# Runs are interleaved, so that a busy moment of the machine falls on all
# of them alike, and each round starts with the next program: the run
# right after the last one's results are removed pays for their freeing,
# and that must not fall on one program always.
compare_in() {  # FOLDER FRESH PROCESSORS LABEL WITH_FLOORS
  local folder=$1 fresh=$2 processors=$3 label=$4 with_floors=$5 r p k
  local all=("${programs[@]}")
  [ "$with_floors" = yes ] && all+=("${floors[@]}")
  for p in "${!all[@]}"; do : >"$scratch/run$p.txt"; done
  for ((r = 0; r < runs; r++)); do
    for ((k = 0; k < ${#all[@]}; k++)); do
      p=$(((r + k) % ${#all[@]}))
      seconds "$folder" "$fresh" "$processors" "${all[$p]}" >>"$scratch/run$p.txt"
    done
  done
  echo "$label:"
  local threads="" plain="" library=""
  if [ "$with_floors" = yes ]; then
    threads=$(median <"$scratch/run${#programs[@]}.txt")
    plain=$(median <"$scratch/run$((${#programs[@]} + 1)).txt")
    library=$(median <"$scratch/run$((${#programs[@]} + 2)).txt")
  fi
  for p in "${!all[@]}"; do
    local t
    t=$(median <"$scratch/run$p.txt")
    printf "  %-44s %.4f s" "${all[$p]}" "$t"
    [ -n "$plain" ] && awk -v t="$t" -v f="$threads" -v p="$plain" -v l="$library" \
      'BEGIN {printf "   %.2f x plain_copy_threads, %.2f x plain_copy, %.2f x read_write_only", t / f, t / p, t / l}'
    echo
  done
}

echo "median of $runs interleaved runs each, $(nproc) processors"
mkdir "$scratch/large" "$scratch/small"
"$build/bench/make_bench_samples" "$scratch/large" 12
compare_in "$scratch/large" fresh all "four 12-MP samples, a fresh folder each run" yes
compare_in "$scratch/large" same all "four 12-MP samples, one folder" yes
compare_in "$scratch/large" fresh 0,1 "four 12-MP samples, a fresh folder each run, 2 processors" yes
cp "$root"/examples/Sample?.bmp "$scratch/small"/
compare_in "$scratch/small" fresh all "the examples, a fresh folder each run" no
if [ -z "${HEADLESS_ONLY:-}" ] && command -v Xvfb >/dev/null && command -v openbox >/dev/null; then
  bash "$root/bench/window_latency.sh" "$build" 5 "${programs[@]}"
fi
