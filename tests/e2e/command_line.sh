# The command line: help and version answer and write nothing; a wrong
# option or a wrong value is refused with status 2 and one line on
# standard error naming what was wrong, before a file is touched: the
# results of an earlier run stay as they were. A table is refused the name
# of any file the run reads or writes, and any other name of one; a
# picture, any file the run writes, and a folder.
. "$(dirname "$0")/common.sh"

# The build passes its one version in VERSION.
VERSION=${VERSION:?}
usage_first_line="Usage: objcount [OPTION]... [PICTURE]..."
red_takes="a level from 0 to 255 (65535 for 16-bit pictures), or auto"
area_takes="a number of pixels, 0 or more"
channel_takes="red, green, blue, grey, max, hematoxylin, eosin or dab"
hue_takes="LOW-HIGH, whole degrees from 0 to 360"
span_takes="LOW-HIGH, whole numbers from 0 to 255"
brightness_takes="LOW-HIGH, whole numbers from 0 to 255 (65535 for 16-bit pictures)"
in_place="a colour range takes the place of a level"
see=" (see objcount --help)"
move_away="move the earlier results out of this folder, or run in another one"

# ARGUMENTS ; status ; first line of standard output ; standard error
cases="
-h                       ; 0 ; $usage_first_line ;
--help                   ; 0 ; $usage_first_line ;
--version                ; 0 ; objcount $VERSION ;
--red 50 --help          ; 0 ; $usage_first_line ;
--red 65536              ; 2 ; ; objcount: --red takes $red_takes, not '65536'$see
--red -1                 ; 2 ; ; objcount: --red takes $red_takes, not '-1'$see
--red x                  ; 2 ; ; objcount: --red takes $red_takes, not 'x'$see
--red 40x                ; 2 ; ; objcount: --red takes $red_takes, not '40x'$see
--red=                   ; 2 ; ; objcount: --red takes $red_takes, not ''$see
--red                    ; 2 ; ; objcount: --red needs a value: $red_takes$see
--dark --red             ; 2 ; ; objcount: --red needs a value: $red_takes$see
--channel cyan           ; 2 ; ; objcount: --channel takes $channel_takes, not 'cyan'$see
--channel                ; 2 ; ; objcount: --channel needs a value: $channel_takes$see
--level 70000 --channel blue ; 2 ; ; objcount: --level takes $red_takes, not '70000'$see
--red 9 --level 9        ; 2 ; ; objcount: --red is short for --channel red --level: give one of --red and --level$see
--channel blue --red 9   ; 2 ; ; objcount: --red sets the level of red, not of blue: give --channel blue with --level$see
--hue 10-361             ; 2 ; ; objcount: --hue takes $hue_takes, not '10-361'$see
--hue 10                 ; 2 ; ; objcount: --hue takes $hue_takes, not '10'$see
--saturation 9-256       ; 2 ; ; objcount: --saturation takes $span_takes, not '9-256'$see
--brightness 200-100     ; 2 ; ; objcount: --brightness 200-100 holds nothing: LOW is above HIGH$see
--brightness             ; 2 ; ; objcount: --brightness needs a value: $brightness_takes$see
--hue 0-60 --level 50    ; 2 ; ; objcount: $in_place: --hue cannot be given with --level$see
--saturation 9-99 --red auto ; 2 ; ; objcount: $in_place: --saturation cannot be given with --red$see
--channel max --brightness 9-99 ; 2 ; ; objcount: $in_place: --brightness cannot be given with --channel$see
--dark --hue 300-20      ; 2 ; ; objcount: $in_place: --hue cannot be given with --dark$see
--min-area -3            ; 2 ; ; objcount: --min-area takes $area_takes, not '-3'$see
--min-area 1e3           ; 2 ; ; objcount: --min-area takes $area_takes, not '1e3'$see
--min-area               ; 2 ; ; objcount: --min-area needs a value: $area_takes$see
--dark=yes               ; 2 ; ; objcount: --dark takes no value$see
--verbose                ; 2 ; ; objcount: unrecognised option '--verbose'$see
-x                       ; 2 ; ; objcount: unrecognised option '-x'$see
Result0.bmp              ; 2 ; ; objcount: picture Result0.bmp is written by this run: $move_away$see
Sample0.bmp Sample1.bmp ./Result2.bmp ; 2 ; ; objcount: picture ./Result2.bmp is Result2.bmp, which this run writes: $move_away$see
Sample0.bmp ../here/Result0.bmp --red 9 ; 2 ; ; objcount: picture ../here/Result0.bmp is Result0.bmp, which this run writes: $move_away$see
result(gravity).txt      ; 2 ; ; objcount: picture result(gravity).txt is written by this run: $move_away$see
Sample3.bmp result-copy.bmp ; 2 ; ; objcount: picture result-copy.bmp is Result0.bmp, which this run writes: $move_away$see
--table t.csv Sample0.bmp t.csv ; 2 ; ; objcount: --table t.csv would write over t.csv, which the run reads or writes$see
--keep-going Sample0.bmp sub ; 2 ; ; objcount: sub is a folder, not a picture: name the pictures in it, as in objcount sub/*.jpg$see
--keep-going=1           ; 2 ; ; objcount: --keep-going takes no value$see
--table x.png x.png      ; 2 ; ; objcount: --table x.png would write over x.png, which the run reads or writes$see
--max-area 50            ; 2 ; ; objcount: --max-area 50 counts nothing: regions of 50 pixels or fewer are not counted (--min-area)$see
--max-area 9 --min-area 9 ; 2 ; ; objcount: --max-area 9 counts nothing: regions of 9 pixels or fewer are not counted (--min-area)$see
--max-area 5x            ; 2 ; ; objcount: --max-area takes a number of pixels, not '5x'$see
--max-area -5            ; 2 ; ; objcount: --max-area takes a number of pixels, not '-5'$see
--max-area               ; 2 ; ; objcount: --max-area needs a value: a number of pixels$see
--exclude-edges=1        ; 2 ; ; objcount: --exclude-edges takes no value$see
--fill-holes=no          ; 2 ; ; objcount: --fill-holes takes no value$see
--no-limit=yes           ; 2 ; ; objcount: --no-limit takes no value$see
--split=1                ; 2 ; ; objcount: --split takes no value$see
--results gif            ; 2 ; ; objcount: --results takes bmp, png or none, not 'gif'$see
--results-by-name Sample0.bmp ./Sample0.bmp ; 2 ; ; objcount: pictures Sample0.bmp and ./Sample0.bmp would both have the result Sample0.result.bmp (--results-by-name): count them in runs of their own$see
--results-by-name --results png Sample1.bmp Sample1.result.png ; 2 ; ; objcount: picture Sample1.result.png is written by this run: $move_away$see
--output Sample0.bmp     ; 2 ; ; objcount: --output Sample0.bmp is a file, not a folder$see
--output Sample0.bmp/out ; 2 ; ; objcount: --output Sample0.bmp/out cannot be made: Sample0.bmp/out: Not a directory$see
--output=                ; 2 ; ; objcount: --output takes a folder, not ''$see
--output                 ; 2 ; ; objcount: --output needs a value: a folder$see
--output . Result2.bmp Sample1.bmp Sample2.bmp ; 2 ; ; objcount: picture Result2.bmp is ./Result2.bmp, which this run writes: $move_away$see
--join                   ; 2 ; ; objcount: --join needs the output folders of the parts to join$see
--join sub Sample0.bmp   ; 2 ; ; objcount: --join joins folders, and Sample0.bmp is none$see
--join --table a/t.csv sub ; 2 ; ; objcount: --join takes --table and --summary as names in each part, not a/t.csv$see
--results                ; 2 ; ; objcount: --results needs a value: bmp, png or none$see
--results png Sample0.bmp Result1.png ; 2 ; ; objcount: picture Result1.png is written by this run: $move_away$see
--summary                ; 2 ; ; objcount: --summary needs a value: a file name$see
--summary=               ; 2 ; ; objcount: --summary takes a file name, not ''$see
--summary t.csv --table t.csv ; 2 ; ; objcount: --summary t.csv would write over t.csv, which the run reads or writes$see
--table t.csv --summary ./t.csv ; 2 ; ; objcount: --summary ./t.csv would write over t.csv, which the run reads or writes$see
--summary Sample1.bmp    ; 2 ; ; objcount: --summary Sample1.bmp would write over Sample1.bmp, which the run reads or writes$see
--summary result(gravity).txt ; 2 ; ; objcount: --summary result(gravity).txt would write over result(gravity).txt, which the run reads or writes$see
--table                  ; 2 ; ; objcount: --table needs a value: a file name$see
--table=                 ; 2 ; ; objcount: --table takes a file name, not ''$see
--table Sample2.bmp      ; 2 ; ; objcount: --table Sample2.bmp would write over Sample2.bmp, which the run reads or writes$see
--table ./Result0.bmp    ; 2 ; ; objcount: --table ./Result0.bmp would write over Result0.bmp, which the run reads or writes$see
--table result(gravity).txt ; 2 ; ; objcount: --table result(gravity).txt would write over result(gravity).txt, which the run reads or writes$see
--table ../here/Result3.bmp --fill-holes ; 2 ; ; objcount: --table ../here/Result3.bmp would write over Result3.bmp, which the run reads or writes$see
--table sample.bmp       ; 2 ; ; objcount: --table sample.bmp would write over Sample0.bmp, which the run reads or writes$see
"

trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }

# A folder holding an earlier run's results, which a refused command line
# must leave as they were.
earlier=$(fresh_folder earlier)
run_headless "$earlier"
expect_eq "the earlier run" 0 "$RC"

while IFS=';' read -r arguments status first_line error; do
  arguments=$(trim "$arguments")
  [ -z "$arguments" ] && continue
  folder="$SCRATCH/case-$RANDOM/here"
  mkdir -p "$(dirname "$folder")"
  cp -a "$earlier" "$folder"
  # Another name of a sample, which a table must not take either, and
  # of a result picture, which a picture must not be; a folder.
  ln "$folder/Sample0.bmp" "$folder/sample.bmp"
  ln "$folder/Result0.bmp" "$folder/result-copy.bmp"
  mkdir "$folder/sub"
  before=$(cd "$folder" && ls -l --time-style=full-iso && md5sum -- *)
  # Word splitting of the arguments is meant.
  # shellcheck disable=SC2086
  run_headless "$folder" $arguments
  expect_eq "$arguments: status" "$(trim "$status")" "$RC"
  expect_eq "$arguments: first line of output" "$(trim "$first_line")" \
    "$(head -n 1 <<<"$OUT")"
  expect_eq "$arguments: standard error" "$(trim "$error")" "$ERR"
  expect_eq "$arguments: files" "$before" \
    "$(cd "$folder" && ls -l --time-style=full-iso && md5sum -- *)"
done <<<"$cases"

# A name that would act on a terminal or break a report's line is refused
# with its control characters escaped; nothing is touched.
folder=$(fresh_folder control-characters)
before=$(cd "$folder" && ls -l --time-style=full-iso && md5sum -- *)
for name in $'new\nline.png' $'\e[2Jclear.png' $'tab\t.png' $'del\x7f.png'; do
  for table in no yes; do
    if [ $table = yes ]; then
      run_headless "$folder" --table "$name" Sample0.bmp
    else
      run_headless "$folder" Sample0.bmp "$name"
    fi
    expect_eq "control characters: status" 2 "$RC"
    expect_eq "control characters: lines of standard error" 1 \
      "$(wc -l <<<"$ERR")"
    grep -q $'[\x01-\x1f\x7f]' <<<"$ERR" &&
      fail "control characters reach standard error: $(printf %q "$ERR")"
  done
done
run_headless "$folder" Sample0.bmp $'a\nb\e.png'
expect_eq "control characters: the line" \
  'objcount: a picture name with a control character in it: "a\nb\x1b.png"'"$see" "$ERR"
expect_eq "control characters: files" "$before" \
  "$(cd "$folder" && ls -l --time-style=full-iso && md5sum -- *)"

# An answer that cannot be written is a failure, said on standard error.
for option in --help --version; do
  "$OBJCOUNT" $option >/dev/full 2>"$SCRATCH/full.txt"
  expect_eq "$option to a full disk: status" 1 "$?"
  expect_eq "$option to a full disk: message" \
    "objcount: standard output: No space left on device" \
    "$(cat "$SCRATCH/full.txt")"
done

# The usage names what is read and written, the options and the exit
# statuses.
run_headless "$(fresh_folder help-text)" --help
for word in Sample0.bmp "result(number of samples).txt" "result(gravity).txt" \
  Result0.bmp "Exit status" "--red N" "--red auto" "--dark" "--min-area N" \
  "Otsu's method" "--max-area N" --exclude-edges --fill-holes --no-limit \
  "--table FILE" PICTURE --keep-going Esc "Result<n>.bmp" -- progress; do
  grep -qF -- "$word" <<<"$OUT" || fail "--help does not mention $word"
done

finish
