# Timing of whole runs for the benchmark scripts; sourced after `scratch`
# (a folder of the script's own) is set.

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
best() { sort -n | head -n 1; }

# Wall seconds of one run of the command in FOLDER (a new copy of it when
# FRESH is "fresh"; else the program's own copy, kept from run to run), on
# the processors PROCESSORS ("all" or a taskset list).
seconds() {  # FOLDER FRESH PROCESSORS PROGRAM_NUMBER COMMAND
  local folder=$1 fresh=$2 processors=$3 run_in start end
  run_in="$scratch/own$4"
  shift 4
  local pin=()
  [ "$processors" = all ] || pin=(taskset -c "$processors")
  if [ "$fresh" = fresh ]; then
    run_in="$scratch/fresh"
  elif [ ! -d "$run_in" ]; then
    mkdir "$run_in"
    ln "$folder"/Sample?.bmp "$run_in"/
    # Results to replace from the first timed run on.
    (cd "$run_in" && env -u DISPLAY "$@" >/dev/null 2>&1 </dev/null)
  fi
  # The results of the run before reach the disk first, in either kind of
  # folder: one folder keeps them, and a fresh folder's must not be spared
  # the writing by being removed while still in memory.
  sync
  if [ "$fresh" = fresh ]; then
    rm -rf "$run_in"
    mkdir "$run_in"
    ln "$folder"/Sample?.bmp "$run_in"/
  fi
  cd "$run_in"
  start=$EPOCHREALTIME
  env -u DISPLAY "${pin[@]}" "$@" >/dev/null 2>&1 </dev/null
  end=$EPOCHREALTIME
  cd "$scratch"
  awk -v s="$start" -v e="$end" 'BEGIN {printf "%.4f\n", e - s}'
}

# Runs are interleaved, so that a busy moment of the machine falls on all
# of them alike, in a new order each round: what a run leaves behind (the
# freeing of its files, the disk writes of a program that rewrites files
# in place) falls on the run after it, and that must not be one program
# always. In one folder each program replaces its own results, never
# another's.
RANDOM=1  # the same orders every time the script is run

# Sets `order` to 0 .. COUNT-1, shuffled; here, not in a subshell, which
# would seed its own numbers.
round_order() {  # COUNT
  local i j t
  order=()
  for ((i = 0; i < $1; i++)); do order+=("$i"); done
  for ((i = $1 - 1; i > 0; i--)); do
    j=$((RANDOM % (i + 1)))
    t=${order[i]} order[i]=${order[j]} order[j]=$t
  done
}

