# Threads the run can have: under a process limit, as an ordinary user's
# RLIMIT_NPROC or a pids cgroup's pids.max, the run never aborts for want
# of a thread; it writes what it writes with none, on four 12-MP samples
# (whose analysis the library runs on many threads).
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/x_server.sh"
# The samples ($SAMPLES) and what a complete run writes ($reference).
. "$(dirname "$0")/run_ends.sh"

# A folder anyone may write, with the samples in it.
open_folder() {  # NAME
  local folder="$SCRATCH/$1"
  mkdir -p "$folder"
  chmod 777 "$folder"
  ln "$SAMPLES"/Sample?.bmp "$folder"/
  echo "$folder"
}

expect_as_reference() {  # LABEL FOLDER STATUS
  expect_eq "$1: status" 0 "$3"
  expect_same_files "$1" "$2" "$reference"
}

limits="1 2 3 4 6 8 12 16"
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && command -v prlimit >/dev/null; then
  # The program and its modules where nobody may read them.
  lone=$(mktemp -d /tmp/objcount-threads-XXXXXX)
  cp "$OBJCOUNT" "$(dirname "$OBJCOUNT")"/objcount-*.so "$lone"/
  chmod -R a+rX "$lone"
  for limit in $limits; do
    folder=$(open_folder "nproc-$limit")
    (cd "$folder" && exec env -u DISPLAY setpriv --reuid=nobody --regid=nogroup \
      --clear-groups prlimit --nproc="$limit" "$lone/objcount" </dev/null \
      >"$SCRATCH/out" 2>"$SCRATCH/err")
    RC=$? OUT=$(cat "$SCRATCH/out") ERR=$(cat "$SCRATCH/err")
    expect_as_reference "RLIMIT_NPROC $limit as nobody" "$folder" "$RC"
  done
  rm -rf "$lone"
else
  echo "SKIP: a process limit as an ordinary user needs root, setpriv and prlimit"
fi

# A pids cgroup of the test's own, version 2 or version 1.
cgroup=""
for root in /sys/fs/cgroup /sys/fs/cgroup/pids; do
  [ -f "$root/cgroup.procs" ] && [ -w "$root" ] || continue
  [ "$root" = /sys/fs/cgroup ] && ! grep -qw pids "$root/cgroup.subtree_control" 2>/dev/null &&
    continue
  cgroup="$root/objcount-test-$$"
  mkdir "$cgroup" 2>/dev/null && [ -f "$cgroup/pids.max" ] && break
  rmdir "$cgroup" 2>/dev/null
  cgroup=""
done
if [ -n "$cgroup" ]; then
  for limit in $limits; do
    folder=$(open_folder "pids-$limit")
    echo "$limit" >"$cgroup/pids.max"
    # The shell that starts the run counts as one of the cgroup's.
    (echo "$BASHPID" >"$cgroup/cgroup.procs" && cd "$folder" &&
      exec env -u DISPLAY "$OBJCOUNT" </dev/null >"$SCRATCH/out" 2>"$SCRATCH/err")
    RC=$? OUT=$(cat "$SCRATCH/out") ERR=$(cat "$SCRATCH/err")
    expect_as_reference "pids.max $limit" "$folder" "$RC"
  done
  rmdir "$cgroup"
else
  echo "SKIP: no pids cgroup this test may make"
fi

# A thread that cannot be made at any moment of a run, whichever thread
# it is (the pool's, the one that waits for signals): from that thread on,
# or that one alone. The run has fewer threads, never aborts and never
# stops, and its files are exact.
failing="$(dirname "$PICTURE_TOOL")/libfailing_threads.so"
if ldd "$OBJCOUNT" | grep -q libasan; then
  echo "SKIP: a preloaded library cannot come before the address sanitizer's"
elif [ -f "$failing" ]; then
  for k in 1 2 3 4 5 6 8 12 20; do
    for mode in FROM ONLY; do
      folder=$(open_folder "fail-$mode-$k")
      (cd "$folder" && exec env -u DISPLAY LD_PRELOAD="$failing" \
        "OBJCOUNT_TEST_THREAD${mode/FROM/S_FROM}=$k" "$OBJCOUNT" </dev/null \
        >"$SCRATCH/out" 2>"$SCRATCH/err")
      RC=$? OUT=$(cat "$SCRATCH/out") ERR=$(cat "$SCRATCH/err")
      expect_as_reference "thread $k fails ($mode)" "$folder" "$RC"
    done
  done
else
  fail "no $failing"
fi

finish
