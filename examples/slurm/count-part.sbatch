#!/usr/bin/env bash
# One task of an array job: counts its share of a list of pictures (one
# name a line), the lines of the task's place in order, into a folder of
# its own, out/part.NNN, with results named after their pictures.
#
#   sbatch --array=0-3 count-part.sbatch LIST [OPTION]...
#
# The OPTIONs are objcount's, the same for every task (--output and
# --results-by-name are given here). OBJCOUNT names the program where it
# is not on the PATH.
#SBATCH --job-name=objcount-part
#SBATCH --output=slurm-%A_%a.out
set -euo pipefail
list=$1
shift
task=${SLURM_ARRAY_TASK_ID:?an array job: sbatch --array=0-N}
tasks=${SLURM_ARRAY_TASK_COUNT:?an array job: sbatch --array=0-N}
mapfile -t pictures <"$list"
share=$(((${#pictures[@]} + tasks - 1) / tasks))
mine=("${pictures[@]:task * share:share}")
part=$(printf 'out/part.%03d' "$task")
[ ${#mine[@]} -gt 0 ] || exit 0  # no part: nothing to join
exec "${OBJCOUNT:-objcount}" "$@" --results-by-name --output "$part" -- "${mine[@]}"
