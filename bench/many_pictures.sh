#!/usr/bin/env bash
# A run over many camera-sized photographs (12-MP JPEGs, made by
# make_photos.py from scikit-image's photographs; several hold over 254
# regions), side by side in one run with the floor: decode_write_threads,
# which only decodes each picture with the library on every processor and
# writes it back as a BMP. The results of the run before are on disk
# first (sync), the programs interleaved in a new order each round; the
# median of the rounds is the figure, with the peak resident memory. Then
# the same run on twice the pictures, whose peak must be no higher.
#
#   bash bench/many_pictures.sh BUILD_DIR [PICTURES] [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
count=${2:-32}
runs=${3:-9}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-many-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$root/bench/timing.sh"

/usr/bin/python3 "$root/bench/make_photos.py" "$scratch/photos" "$count"
photos=("$scratch"/photos/*.jpg)
twice=("${photos[@]}" "${photos[@]}")

# Prints "seconds peak_kilobytes" of one run of the command in a fresh
# folder, the run before's results synced to disk first.
measure() {
  rm -rf "$scratch/run"
  sync
  mkdir "$scratch/run"
  (cd "$scratch/run" && /usr/bin/time -f "%e %M" -o "$scratch/time.txt" \
    env -u DISPLAY "$@" >/dev/null 2>&1 </dev/null) || true
  cat "$scratch/time.txt"
}

programs=("$build/objcount --red auto --no-limit" "$build/bench/decode_write_threads")
for p in 0 1; do : >"$scratch/run$p.txt"; done
for ((r = 0; r < runs; r++)); do
  round_order 2
  for p in "${order[@]}"; do
    # Word splitting of the options is meant.
    # shellcheck disable=SC2086
    measure ${programs[$p]} "${photos[@]}" >>"$scratch/run$p.txt"
  done
done
: >"$scratch/twice.txt"
for ((r = 0; r < (runs + 1) / 2; r++)); do
  measure "$build/objcount" --red auto --no-limit "${twice[@]}" >>"$scratch/twice.txt"
done

column() { cut -d' ' -f"$1" "$2" | median; }
t0=$(column 1 "$scratch/run0.txt") m0=$(column 2 "$scratch/run0.txt")
t1=$(column 1 "$scratch/run1.txt") m1=$(column 2 "$scratch/run1.txt")
t2=$(column 1 "$scratch/twice.txt") m2=$(column 2 "$scratch/twice.txt")
awk -v n="$count" -v r="$runs" -v p="$(nproc)" -v t0="$t0" -v m0="$m0" \
  -v t1="$t1" -v m1="$m1" -v t2="$t2" -v m2="$m2" 'BEGIN {
  printf "%d JPEG photographs of 12 MP, median of %d interleaved rounds, %d processors\n", n, r, p
  printf "  objcount --red auto --no-limit   %.2f s  peak %4.0f MiB   %.2f x time, %.2f x memory of the floor\n", t0, m0 / 1024, t0 / t1, m0 / m1
  printf "  decode_write_threads (floor)     %.2f s  peak %4.0f MiB\n", t1, m1 / 1024
  printf "  objcount on %d pictures           %.2f s  peak %4.0f MiB   %.2f x the peak on %d\n", 2 * n, t2, m2 / 1024, m2 / m0, n
}'
