# Files that cannot take what is written to them: the run stops at once with
# one line naming the file and status 1, and what was written before stays.
. "$(dirname "$0")/common.sh"


# A full disk under the centroid report: the first sample's block fails.
folder=$(fresh_folder gravity-full)
ln -s /dev/full "$folder/$gravity_report"
run_headless "$folder"
expect_eq "centroid report full: status" 1 "$RC"
expect_eq "centroid report full: message" "$gravity_report: cannot be written" "$OUT"
expect_eq "centroid report full: count report" \
  "$(printf '%s\n%s' "$count_header" "Sample0.bmp, 7")" \
  "$(cat "$folder/$count_report")"
[ -e "$folder/Result0.bmp" ] && fail "centroid report full: Result0.bmp written"

# A full disk under the count report: its header already fails.
folder=$(fresh_folder count-full)
ln -s /dev/full "$folder/$count_report"
run_headless "$folder"
expect_eq "count report full: status" 1 "$RC"
expect_eq "count report full: message" "$count_report: cannot be written" "$OUT"
[ -e "$folder/Result0.bmp" ] && fail "count report full: Result0.bmp written"

# A result picture that cannot be saved: Result0.bmp and the reports so far
# stay, and no later sample is tried.
folder=$(fresh_folder result-unwritable)
mkdir "$folder/Result1.bmp"
run_headless "$folder"
expect_eq "result unwritable: status" 1 "$RC"
expect_eq "result unwritable: message" "Result1.bmp: cannot be written" "$OUT"
[ -f "$folder/Result0.bmp" ] || fail "result unwritable: Result0.bmp missing"
[ -e "$folder/Result2.bmp" ] && fail "result unwritable: Result2.bmp written"
expect_eq "result unwritable: count report" \
  "$(printf '%s\n%s\n%s' "$count_header" "Sample0.bmp, 7" "Sample1.bmp, 4")" \
  "$(cat "$folder/$count_report")"
expect_eq "result unwritable: blocks" 2 \
  "$(grep -c '^Lable, X, Y$' "$folder/$gravity_report")"
grep -q "Sample2.bmp" "$folder/$gravity_report" &&
  fail "result unwritable: Sample2 reported"

finish
