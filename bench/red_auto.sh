#!/usr/bin/env bash
# What Otsu's method costs, side by side in one run: whole runs without a
# display on four 12-MP samples, objcount as it is and with --red auto,
# interleaved in a new order each round, with the results of the run
# before on disk first; in a fresh folder each run and in one folder each,
# and on two processors.
# Both runs must count all four samples to the end: a run that stops
# early would seem cheap.
#
#   bash bench/red_auto.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-15}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-red-auto-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$root/bench/timing.sh"

objcount=("$build/objcount")
with_otsu=("$build/objcount" --red auto)

compare_in() {  # FOLDER FRESH PROCESSORS LABEL
  local r p
  : >"$scratch/plain.txt"
  : >"$scratch/otsu.txt"
  for ((r = 0; r < runs; r++)); do
    round_order 2
    for p in "${order[@]}"; do
      if [ "$p" = 0 ]; then
        seconds "$1" "$2" "$3" 0 "${objcount[@]}" >>"$scratch/plain.txt"
      else
        seconds "$1" "$2" "$3" 1 "${with_otsu[@]}" >>"$scratch/otsu.txt"
      fi
    done
  done
  local plain otsu plain_best otsu_best
  plain=$(median <"$scratch/plain.txt") otsu=$(median <"$scratch/otsu.txt")
  plain_best=$(best <"$scratch/plain.txt") otsu_best=$(best <"$scratch/otsu.txt")
  echo "$4:"
  printf "  objcount              %.4f s   best %.4f s\n" "$plain" "$plain_best"
  awk -v o="$otsu" -v p="$plain" -v ob="$otsu_best" -v pb="$plain_best" \
    'BEGIN {printf "  objcount --red auto   %.4f s   best %.4f s   %.3f x (best %.3f x)\n", o, ob, o / p, ob / pb}'
}

echo "median of $runs interleaved runs each, $(nproc) processors"
mkdir "$scratch/large"
"$build/bench/make_bench_samples" "$scratch/large" 12
for command in objcount with_otsu; do
  declare -n run_it=$command
  (cd "$scratch/large" && env -u DISPLAY "${run_it[@]}" >/dev/null 2>&1) ||
    { echo "${run_it[*]} does not complete on the samples" >&2; exit 1; }
  rm -f "$scratch/large/"Result?.bmp "$scratch/large/"result*.txt
done
compare_in "$scratch/large" fresh all "four 12-MP samples, a fresh folder each run"
compare_in "$scratch/large" same all "four 12-MP samples, one folder each, its results replaced"
compare_in "$scratch/large" fresh 0,1 "four 12-MP samples, a fresh folder each run, 2 processors"
