#!/usr/bin/env bash
# The parts of count-part.sbatch joined into joined/: the reports, and the
# table and the summary of the names given, each header once.
#
#   sbatch --dependency=afterok:ARRAY_JOB join.sbatch [TABLE [SUMMARY]]
#SBATCH --job-name=objcount-join
#SBATCH --output=slurm-%j.out
set -euo pipefail
options=()
[ -n "${1:-}" ] && options+=(--table "$1")
[ -n "${2:-}" ] && options+=(--summary "$2")
exec "${OBJCOUNT:-objcount}" --join --output joined "${options[@]}" out/part.*
