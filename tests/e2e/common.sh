# Shared by the end-to-end scripts. Arguments: OBJCOUNT PICTURE_TOOL
# SEND_WM_DELETE EXAMPLES_FOLDER.
set -u

OBJCOUNT=$1
PICTURE_TOOL=$2
SEND_WM_DELETE=$3
EXAMPLES=$4
FAILURES=0

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/objcount-e2e-XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT

# A failure, with what the last run said, so that the log of a failing
# suite shows why.
fail() {
  echo "FAIL: $*" >&2
  [ -n "${OUT:-}${ERR:-}" ] &&
    printf '  the last run (status %s) said:\n%s\n%s\n' "${RC:-?}" "${OUT:-}" "${ERR:-}" >&2
  FAILURES=$((FAILURES + 1))
}

# Ends the script, failed, unless every TOOL is installed.
require_tools() {  # TOOL...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { fail "$tool is not installed"; finish; }
  done
}

expect_eq() {  # WHAT EXPECTED ACTUAL
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

# COUNT small pictures of a disc, a bar and a speck each, all of them
# different, as tile1.png ... in FOLDER, for the runs split into parts.
make_tiles() {  # FOLDER COUNT
  local n
  mkdir -p "$1"
  for n in $(seq 1 "$2"); do
    convert -size 160x120 xc:black -fill "rgb($((60 + n * 4)),30,20)" \
      -draw "circle $((30 + n)),50 $((30 + n)),$((35 + n % 7))" \
      -draw "rectangle 100,$((10 + n)),$((120 + n % 13)),$((40 + n))" \
      -draw "point $((n * 3)),110" -type truecolor -depth 8 "$1/tile$n.png" ||
      fail "convert tile$n"
  done
}

# A new working folder holding the four examples.
fresh_folder() {
  local folder="$SCRATCH/$1"
  mkdir -p "$folder"
  cp "$EXAMPLES"/Sample?.bmp "$folder"/
  echo "$folder"
}

# Runs objcount without a display in FOLDER; sets RC, OUT and ERR.
run_headless() {
  local folder=$1
  shift
  run_with_display "" "$folder" "$@"
}

# Runs objcount in FOLDER with DISPLAY set to the given value (unset when
# empty); sets RC, OUT and ERR.
run_with_display() {
  local display=$1 folder=$2
  shift 2
  local settings=(-u DISPLAY -u WAYLAND_DISPLAY)
  [ -n "$display" ] && settings+=("DISPLAY=$display")
  # Kept out of the folder, whose disk may be full.
  (cd "$folder" && env "${settings[@]}" "$OBJCOUNT" "$@" \
    </dev/null >"$SCRATCH/stdout.txt" 2>"$SCRATCH/stderr.txt")
  RC=$?
  OUT=$(cat "$SCRATCH/stdout.txt")
  ERR=$(cat "$SCRATCH/stderr.txt")
  rm -f "$SCRATCH/stdout.txt" "$SCRATCH/stderr.txt"
}

count_header="Image file name, number of sample"
count_report="result(number of samples).txt"
gravity_report="result(gravity).txt"

# Samples 0 .. K-1 complete, nothing from K on.
expect_complete_before() {  # FOLDER K
  local folder=$1 k=$2 n
  for n in 0 1 2 3; do
    if [ "$n" -lt "$k" ]; then
      [ -f "$folder/Result$n.bmp" ] || fail "Result$n.bmp missing"
      grep -qx "Sample$n.bmp, [0-9]*" "$folder/$count_report" ||
        fail "count line of Sample$n.bmp missing"
      grep -qx "Sample$n.bmp, [0-9]*" "$folder/$gravity_report" ||
        fail "centroid block of Sample$n.bmp missing"
    else
      [ -e "$folder/Result$n.bmp" ] && fail "Result$n.bmp written"
      grep -q "Sample$n.bmp" "$folder/$count_report" "$folder/$gravity_report" &&
        fail "report text of Sample$n.bmp written"
    fi
  done
  expect_eq "blocks in the centroid report" "$k" \
    "$(grep -c '^Lable, X, Y$' "$folder/$gravity_report")"
  expect_eq "empty lines ending blocks" "$k" \
    "$(grep -c '^$' "$folder/$gravity_report")"
}

# The calls that give a file its name or write a report's lines, to be
# traced with -y (descriptors shown with their paths) for write_events.
NAMING_CALLS=linkat,rename,renameat,renameat2,writev

# The namings and report lines in an strace log as events: "L<k>" for
# sample k's line appended to the count report (whose file is the one its
# header was written to, before it had a name; strace shows a file made
# without a name by its inode), "R<k>" for Result<k>.bmp named. Only calls
# that took.
write_events() {  # TRACE
  awk -v report="$count_report" '
    # A call other threads interrupted, put together again.
    / <unfinished \.\.\.>$/ { sub(/ <unfinished \.\.\.>$/, ""); begun[$1] = $0; next }
    /<\.\.\. [a-z0-9]+ resumed>/ {
      thread = $1
      sub(/^[0-9]+ +<\.\.\. [a-z0-9]+ resumed>/, ""); $0 = begun[thread] $0 }
    /^[0-9]+ +writev\([0-9]+</ && !/ = -1 / {
      path = $0
      sub(/^[0-9]+ +writev\([0-9]+</, "", path)
      sub(/>.*/, "", path)
      if ($0 ~ /iov_base="Image file name, number of/) { header = path; next }
      n = split(path, parts, "/")
      if (path == header || parts[n] == report) printf "L%d ", lines++
      next
    }
    / = 0$/ && /^[0-9]+ +(linkat|rename|renameat|renameat2)\(/ {
      target = $0
      sub(/ = 0$/, "", target)
      n = split(target, quoted, "\"")
      name = quoted[n - 1]
      if (name ~ /^Result[0-9]\.bmp$/) printf "R%s ", substr(name, 7, 1)
    }' "$1"
}

# The writes of a run without a display, as events (see write_events).
# With a limit, the run gets that many megabytes of address space.
headless_events() {  # FOLDER [MEGABYTES]
  (cd "$1" && { [ -z "${2:-}" ] || ulimit -v $(($2 * 1024)); } &&
    env -u DISPLAY strace -f -qq -y -e signal=none \
      -e trace=$NAMING_CALLS,mmap,brk -o "$SCRATCH/trace" \
      "$OBJCOUNT" </dev/null >/dev/null 2>&1)
  write_events "$SCRATCH/trace"
}

# Fails unless each of the run's six files in FOLDER is a file of its own
# (not a link, not a FIFO) with the bytes it has in REFERENCE.
expect_same_files() {  # LABEL FOLDER REFERENCE
  local file
  for file in "$count_report" "$gravity_report" Result0.bmp Result1.bmp \
    Result2.bmp Result3.bmp; do
    # (cmp would wait for ever on a FIFO.)
    if [ ! -f "$2/$file" ] || [ -L "$2/$file" ]; then
      fail "$1: $file is not a file of its own"
    elif ! cmp -s "$2/$file" "$3/$file"; then
      fail "$1: $file differs"
    fi
  done
}

finish() {
  if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# Waits up to ten seconds for the run RUN_PID to end: with status 0, and
# having written what the run without a display in REFERENCE wrote.
expect_run_ended_as() {  # LABEL FOLDER REFERENCE
  for _ in $(seq 100); do
    kill -0 "$RUN_PID" 2>/dev/null || break
    sleep 0.1
  done
  wait "$RUN_PID"
  expect_eq "$1: status" 0 "$?"
  RUN_PID=""
  expect_same_files "$1" "$2" "$3"
}
