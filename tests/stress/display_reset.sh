#!/usr/bin/env bash
# Not part of the test suite: starts objcount's windows many times against
# an X server that resets whenever its last client leaves, while another
# client connects and disconnects 50 times a second, and counts how the
# runs went: windows shown, aborted (status 134), ended by the toolkit
# failure line (status 1), or gone headless although the display exists.
#
#   bash tests/stress/display_reset.sh BUILD_DIR [RUNS] [OBJCOUNT]
set -u
build=$(cd "$1" && pwd)
runs=${2:-200}
objcount=${3:-$build/objcount}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-stress-XXXXXX")
cleanup() {
  kill "$churn_pid" "$XVFB_PID" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# Resetting, as the server xvfb-run starts.
. "$(dirname "$0")/../e2e/x_server.sh"
start_xvfb "$scratch" 1280x1024x24 resetting || { echo "Xvfb did not start" >&2; exit 1; }
"$build/tests/churn_display" 50 &
churn_pid=$!

cp "$(dirname "$0")/../../examples"/Sample?.bmp "$scratch"/
shown=0 aborted=0 failed_in_order=0 headless=0 other=0 other_statuses=""
for ((r = 0; r < runs; r++)); do
  # Still waiting for a key after two and a half seconds: the windows stand.
  (cd "$scratch" && exec timeout 2.5 "$objcount" </dev/null >stdout.txt 2>stderr.txt)
  status=$?
  case $status in
    124) shown=$((shown + 1)) ;;
    134) aborted=$((aborted + 1)) ;;
    1) if grep -q "windows could not be shown" "$scratch/stderr.txt"; then
      failed_in_order=$((failed_in_order + 1))
    else
      other=$((other + 1))
    fi ;;
    0) if grep -q "no display" "$scratch/stderr.txt"; then
      headless=$((headless + 1))
    else
      other=$((other + 1))
    fi ;;
    *) other=$((other + 1)) ;;
  esac
  case $status in
    124 | 134) ;;
    *) grep -q "windows could not be shown\|no display" "$scratch/stderr.txt" ||
      other_statuses="$other_statuses $status" ;;
  esac
done
echo "$runs runs of $objcount against a resetting server with a churning client:"
echo "  windows shown:               $shown"
echo "  aborted (status 134):        $aborted"
echo "  toolkit failure, status 1:   $failed_in_order"
echo "  headless with a display:     $headless"
echo "  anything else:               $other${other_statuses:+ (statuses$other_statuses)}"
