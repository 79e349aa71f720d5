#!/usr/bin/env bash
# Counts a list of pictures on a Slurm cluster in TASKS parts, then joins
# them, from the folder it is run in (which every node must see):
#
#   bash submit.sh LIST TASKS [OPTION]...
#
# e.g. bash submit.sh tiles.txt 50 --red auto --results png \
#        --table table.csv --summary summary.csv
# The joined files land in joined/, each part's in out/part.NNN.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=$1
tasks=$2
shift 2
table="" summary=""
args=("$@")
for ((k = 0; k < ${#args[@]}; k++)); do
  case ${args[k]} in
    --table) table=${args[k + 1]} ;;
    --summary) summary=${args[k + 1]} ;;
  esac
done
parts=$(sbatch --parsable --array=0-$((tasks - 1)) "$here/count-part.sbatch" \
  "$list" "$@")
sbatch --parsable --dependency=afterok:"${parts%%;*}" "$here/join.sbatch" \
  "$table" "$summary"
