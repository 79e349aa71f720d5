# One whole run without a display under valgrind's memcheck: no errors, and
# the same files as a plain run.
. "$(dirname "$0")/common.sh"

plain=$(fresh_folder plain)
run_headless "$plain"
expect_eq "plain run: status" 0 "$RC"

folder=$(fresh_folder memcheck)
(cd "$folder" && env -u DISPLAY valgrind --quiet --error-exitcode=99 \
  "$OBJCOUNT" </dev/null >stdout.txt 2>stderr.txt)
RC=$?
expect_eq "memcheck: status" 0 "$RC"
[ "$RC" -eq 0 ] || cat "$folder/stderr.txt" >&2
expect_same_files "memcheck" "$folder" "$plain"

finish
