#!/usr/bin/env bash
# Whether two builds write the same bytes: both programs run over the
# same pictures under each set of options below, each in a folder of its
# own, and every file they write (the reports, the result pictures, the
# table) and their standard error and status compared. For a change that
# should change no output: held to the build before it.
#
#   bash scripts/same_outputs.sh OBJCOUNT_BEFORE OBJCOUNT_AFTER PICTURE...
#
# Prints one line a set of options, and the files that differ; status 1
# where any does.
set -uo pipefail
before=$(realpath "$1")
after=$(realpath "$2")
shift 2
pictures=()
for p in "$@"; do pictures+=("$(realpath "$p")"); done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-same-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

option_sets=(
  ""
  "--red 100"
  "--red auto"
  "--red auto --dark"
  "--no-limit"
  "--no-limit --min-area 0"
  "--red auto --no-limit --table table.csv"
  "--exclude-edges --no-limit"
  "--max-area 2000 --no-limit"
  "--fill-holes --no-limit --table table.csv"
  "--red auto --split --no-limit --table table.csv"
  "--red auto --fill-holes --split --no-limit"
  "--red auto --dark --fill-holes --split --exclude-edges --no-limit"
  "--split --min-area 0 --no-limit"
)

run_in() {  # FOLDER PROGRAM OPTIONS
  mkdir -p "$1"
  (cd "$1" && env -u DISPLAY "$2" $3 --keep-going "${pictures[@]}" \
    >stdout 2>stderr; echo $? >status)
}

differing=0
for options in "${option_sets[@]}"; do
  rm -rf "$scratch/before" "$scratch/after"
  run_in "$scratch/before" "$before" "$options"
  run_in "$scratch/after" "$after" "$options"
  if diff -r -q "$scratch/before" "$scratch/after" >"$scratch/diff"; then
    echo "same:    ${options:-(no options)} ($(ls "$scratch/after" | wc -l) files)"
  else
    echo "DIFFERS: ${options:-(no options)}"
    sed 's/^/  /' "$scratch/diff"
    differing=1
  fi
done
exit $differing
