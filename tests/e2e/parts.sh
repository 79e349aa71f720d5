# The same run in parts: forty pictures split into four parts, each
# counted through GNU parallel with an output folder of its own and
# results named after their pictures, then joined; the joined reports,
# table and summary are one run's over the whole list byte for byte, and
# each part's results are that run's. The lines are README's.
. "$(dirname "$0")/common.sh"

require_tools parallel convert

work="$SCRATCH/parts"
make_tiles "$work/photos" 40
cd "$work"
ls photos/*.png >list.txt
options=(--red auto --results png --results-by-name --table table.csv
  --summary summary.csv)

env -u DISPLAY "$OBJCOUNT" "${options[@]}" --output whole $(cat list.txt) \
  >/dev/null 2>"$SCRATCH/err" </dev/null
expect_eq "one run: status" 0 "$?"

# Split into four parts of whole pictures, one job each, then joined.
split -n l/4 -d list.txt part.
env -u DISPLAY parallel --will-cite \
  "$OBJCOUNT" "${options[@]}" --output out/{} '$(cat {})' ::: part.* \
  >/dev/null 2>"$SCRATCH/err" </dev/null
expect_eq "the parts through parallel: status" 0 "$?"
env -u DISPLAY "$OBJCOUNT" --join --output joined --table table.csv \
  --summary summary.csv out/part.* </dev/null 2>"$SCRATCH/err"
expect_eq "the join: status" 0 "$?"

for file in "result(number of samples).txt" "result(gravity).txt" table.csv \
  summary.csv; do
  cmp -s "whole/$file" "joined/$file" || fail "joined $file is not the one run's"
done
expect_eq "the joined table's header, once" 1 \
  "$(grep -c '^picture,label,' joined/table.csv)"
for result in whole/*.result.png; do
  name=$(basename "$result")
  found=(out/part.*/"$name")
  [ ${#found[@]} -eq 1 ] && cmp -s "$result" "${found[0]}" ||
    fail "$name: not the one run's in exactly one part"
done
expect_eq "results in all" 40 "$(ls out/part.*/*.result.png | wc -l)"

# Parts of different runs are not joined.
mkdir -p odd
printf 'picture,other\n' >odd/table.csv
cp "out/part.00/result(number of samples).txt" "out/part.00/result(gravity).txt" odd/
env -u DISPLAY "$OBJCOUNT" --join --table table.csv out/part.00 odd \
  </dev/null 2>"$SCRATCH/err"
expect_eq "parts of two runs: status" 1 "$?"
expect_eq "parts of two runs: why" "objcount: odd/table.csv: its header is not that of out/part.00/table.csv; parts of one run are joined" \
  "$(cat "$SCRATCH/err")"
finish
