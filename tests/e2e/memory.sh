# Too little memory for a sample, at rising limits from too little for the
# libraries to load (the system's loader refuses, status 127) up to enough:
# the run never aborts; it either completes, or stops with one line and
# status 1, the samples before complete. Among the limits is one at which
# the large sample cannot have its working images: it is refused before it
# is read, its header telling its size, or, where the estimate fell
# short, its working images cannot be made.
. "$(dirname "$0")/common.sh"

folder=$(fresh_folder memory)
convert -size 4000x3000 xc:black -fill red -draw "rectangle 100,100 899,899" \
  "BMP3:$folder/Sample1.bmp"
seen_working_set_failure=0
seen_complete=0
# Limits rise until one lets the run complete; every higher one would too.
for megabytes in $(seq 20 4 4000); do
  rm -f "$folder"/Result*.bmp
  RC=$( (ulimit -v $((megabytes * 1024)) && cd "$folder" &&
    env -u DISPLAY "$OBJCOUNT" </dev/null >stdout.txt 2>stderr.txt); echo $?)
  OUT=$(cat "$folder/stdout.txt")
  case "$RC:$OUT" in
    0:)
      seen_complete=1
      break
      ;;
    "1:Sample1.bmp: Failed to allocate "*" bytes" | "1:Sample1.bmp: out of memory")
      seen_working_set_failure=1
      [ -f "$folder/Result0.bmp" ] || fail "$megabytes MB: Result0.bmp missing"
      [ -e "$folder/Result1.bmp" ] && fail "$megabytes MB: Result1.bmp written"
      grep -qx "Sample0.bmp, 7" "$folder/$count_report" ||
        fail "$megabytes MB: Sample0 not reported"
      ;;
    "1:not found image!")
      # Refused before it is read, or the reader itself ran short.
      if grep -q "^objcount: Sample1.bmp: a picture of 12.0 megapixels, which would need" \
        "$folder/stderr.txt"; then
        seen_working_set_failure=1
        [ -f "$folder/Result0.bmp" ] || fail "$megabytes MB: Result0.bmp missing"
        [ -e "$folder/Result1.bmp" ] && fail "$megabytes MB: Result1.bmp written"
      fi
      ;;
    127:) grep -q "error while loading shared libraries" "$folder/stderr.txt" ||
      fail "$megabytes MB: status 127: $(cat "$folder/stderr.txt")" ;;
    1:*) [ "$(printf '%s\n' "$OUT" | wc -l)" -eq 1 ] ||
      fail "$megabytes MB: more than one line: $OUT" ;;
    *) fail "$megabytes MB: status $RC, output [$OUT]" ;;
  esac
done
expect_eq "a limit stopping the run at the working images" 1 \
  "$seen_working_set_failure"
expect_eq "a limit letting the run complete" 1 "$seen_complete"

finish
