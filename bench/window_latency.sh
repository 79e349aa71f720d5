#!/usr/bin/env bash
# With windows, under a private Xvfb with openbox: the time from launch to
# the first sample's windows, and from each key press to the next sample's
# windows, for each program given, at 640 x 480 and at 12 MP (the four
# benchmark kinds of picture). Prints the median of each over several runs.
# bench/window_clock starts each run, presses its keys and watches for the
# windows every millisecond.
#
#   bash bench/window_latency.sh BUILD_DIR [RUNS] [OBJCOUNT...]
set -uo pipefail
build=$(cd "$1" && pwd)
runs=${2:-5}
shift 2 2>/dev/null || shift $#
programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=("$build/objcount")
# Each runs in a folder of its own: a path given from here is made whole.
for p in "${!programs[@]}"; do
  case ${programs[$p]} in /*) ;; */*) programs[$p]="$PWD/${programs[$p]}" ;; esac
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-latency-XXXXXX")
cleanup() {
  kill "$wm_pid" "$XVFB_PID" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

. "$(dirname "$0")/../tests/e2e/x_server.sh"
start_xvfb "$scratch" 1920x1080x24 || { echo "Xvfb did not start" >&2; exit 1; }
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Runs are interleaved, each round starting with the next program, so that
# neither a busy moment of the machine nor the first runs after the
# pictures are made fall on one program always.
for size in ${SIZES:-640x480 4000x3000}; do
  mkdir -p "$scratch/pictures"
  "$build/bench/make_bench_samples" "$scratch/pictures" \
    "$(awk -v s="$size" 'BEGIN {split(s, d, "x"); print d[1] * d[2] / 1e6}')"
  for p in "${!programs[@]}"; do : >"$scratch/launch$p.txt"; : >"$scratch/key$p.txt"; done
  for ((r = 0; r < runs; r++)); do
    for ((k = 0; k < ${#programs[@]}; k++)); do
      p=$(((r + k) % ${#programs[@]}))
      folder="$scratch/run"
      rm -rf "$folder" && mkdir "$folder"
      cp "$scratch/pictures"/Sample?.bmp "$folder"/
      (cd "$folder" && "$build/bench/window_clock" 4 "${programs[$p]}") >"$scratch/clock.txt"
      awk '$1 == "launch" {print $2 / 1000}' "$scratch/clock.txt" >>"$scratch/launch$p.txt"
      awk '$1 == "key" {print $2 / 1000}' "$scratch/clock.txt" >>"$scratch/key$p.txt"
    done
  done
  for p in "${!programs[@]}"; do
    printf "%-10s %-40s launch to first windows %4.0f ms, key to next windows %4.0f ms\n" \
      "$size" "${programs[$p]}" "$(median <"$scratch/launch$p.txt" | awk '{print $1 * 1000}')" \
      "$(median <"$scratch/key$p.txt" | awk '{print $1 * 1000}')"
  done
done
