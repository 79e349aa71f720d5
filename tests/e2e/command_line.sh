# The command line: help and version answer and write nothing; anything
# else is refused with status 2 before a file is touched.
. "$(dirname "$0")/common.sh"

# The build passes its one version in VERSION.
VERSION=${VERSION:?}
usage_first_line="Usage: objcount [--help | --version]"
refusal() {  # ARGUMENT
  printf "objcount: unrecognised argument '%s'\nTry 'objcount --help'." "$1"
}

# ARGUMENTS ; status ; first line of standard output ; standard error
cases="
-h               ; 0 ; $usage_first_line ;
--help           ; 0 ; $usage_first_line ;
--version        ; 0 ; objcount $VERSION ;
--verbose        ; 2 ;                   ; $(refusal --verbose | head -n 1)
Sample0.bmp      ; 2 ;                   ; $(refusal Sample0.bmp | head -n 1)
--help --version ; 2 ;                   ; $(refusal --version | head -n 1)
-                ; 2 ;                   ; $(refusal - | head -n 1)
"

trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }

while IFS=';' read -r arguments status first_line error; do
  arguments=$(trim "$arguments")
  [ -z "$arguments" ] && continue
  folder=$(fresh_folder "case-$RANDOM")
  before=$(ls "$folder")
  # Word splitting of the arguments is meant.
  # shellcheck disable=SC2086
  run_headless "$folder" $arguments
  expect_eq "$arguments: status" "$(trim "$status")" "$RC"
  expect_eq "$arguments: first line of output" "$(trim "$first_line")" \
    "$(head -n 1 <<<"$OUT")"
  error=$(trim "$error")
  if [ -n "$error" ]; then
    expect_eq "$arguments: standard error" \
      "$(printf '%s\n%s' "$error" "Try 'objcount --help'.")" "$ERR"
  else
    expect_eq "$arguments: standard error" "" "$ERR"
  fi
  expect_eq "$arguments: files" "$before" "$(ls "$folder")"
done <<<"$cases"

# The usage names what is read and written and the exit statuses.
run_headless "$(fresh_folder help-text)" --help
for word in Sample0.bmp "result(number of samples).txt" "result(gravity).txt" \
  Result0.bmp "Exit status"; do
  grep -qF "$word" <<<"$OUT" || fail "--help does not mention $word"
done

finish
