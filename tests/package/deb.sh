# The Debian package: its name, what it installs, Depends taken from the
# program's shared libraries, and the extracted program running on the
# examples just as the built one does.
#   deb.sh BUILD_DIR VERSION EXAMPLES
set -u
build=$1
version=$2
examples=$3
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/objcount-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; exit 1; }
deb="$work/out/objcount_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work/out" >&2; fail "no $(basename "$deb")"; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for library in libopencv-core libopencv-imgcodecs libopencv-highgui libx11 libc6; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/objcount ./usr/share/man/man1/objcount.1 \
  ./usr/share/doc/objcount/README.md ./usr/share/doc/objcount/examples/Sample0.bmp; do
  grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done

dpkg-deb -x "$deb" "$work/root"
for run in built:"$build/objcount" extracted:"$work/root/usr/bin/objcount"; do
  program=${run#*:}
  folder="$work/run-${run%%:*}"
  mkdir "$folder"
  cp "$examples"/Sample?.bmp "$folder"/
  (cd "$folder" && env -u DISPLAY "$program" </dev/null >/dev/null 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "$program: status $status"
done
for file in "result(number of samples).txt" "result(gravity).txt" Result0.bmp Result3.bmp; do
  cmp -s "$work/run-built/$file" "$work/run-extracted/$file" ||
    fail "extracted program wrote another $file"
done

[ "$failures" -eq 0 ] || exit 1
echo "package checks passed"
