#!/usr/bin/env bash
# Runs a test command with the reports ThreadSanitizer makes on the
# program's runs (OBJCOUNT_TSAN_OPTIONS, which the program under test is
# given) going to files of their own, and fails when any was written: a
# report from a run whose status or output the test does not look at (a
# killed run, a run traced for its system calls) still fails the test.
# The test's helpers, built with the sanitizer too, report nothing: the
# libraries they load are not instrumented.
#
#   bash without_tsan_reports.sh REPORT_FOLDER COMMAND...
set -u
reports=$1
shift
rm -rf "$reports"
mkdir -p "$reports"
suppressions=$(cd "$(dirname "$0")" && pwd)/tsan.supp
export OBJCOUNT_TSAN_OPTIONS="halt_on_error=1:exitcode=66:atexit_sleep_ms=0:suppressions=$suppressions:log_path=$reports/report"
export TSAN_OPTIONS="report_bugs=0"
"$@"
status=$?
if [ -n "$(ls -A "$reports")" ]; then
  echo "ThreadSanitizer reported:" >&2
  cat "$reports"/* >&2
  exit 1
fi
exit "$status"
