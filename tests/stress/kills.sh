#!/usr/bin/env bash
# Not part of the test suite: the kill test many times over, every moment
# ROUNDS times (the suite runs one round).
#
#   bash tests/stress/kills.sh BUILD_DIR [ROUNDS]
set -u
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
KILL_ROUNDS=${2:-20} exec bash "$root/tests/e2e/kills.sh" "$build/objcount" \
  "$build/tests/picture_tool" "$build/tests/send_wm_delete" "$root/examples"
