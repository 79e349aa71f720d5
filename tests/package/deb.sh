# The Debian package: its name, what it installs, Depends taken from the
# program's shared libraries, lintian with no error or warning, the
# packaged binary hardened, and the extracted program running on the
# examples just as the built one does.
#   deb.sh BUILD_DIR VERSION EXAMPLES
set -u
build=$1
version=$2
examples=$3
. "$(dirname "$0")/common.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/objcount-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
# cpack brings the build up to date before it installs from it. In a build
# older than its sources that relinks the program and its modules under
# the tests running beside this one (which then fail at random, status 126
# for a program being written); the suite runs this test alone, and says
# here that the build was out of date.
touch "$work/before-cpack"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; exit 1; }
rebuilt=$(find "$build" -maxdepth 1 -newer "$work/before-cpack" \( -name objcount -o -name '*.so' \))
[ -z "$rebuilt" ] ||
  fail "the build was older than its sources, and cpack rebuilt $rebuilt: build, then run the tests"
deb="$work/out/objcount_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work/out" >&2; fail "no $(basename "$deb")"; exit 1; }

expect_package_contents "$deb"

# lintian as a Debian archive would run it; its one override, for the
# report's column title, is shipped in the package.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian finds errors or warnings"; }
else
  fail "lintian is not installed"
fi

dpkg-deb -x "$deb" "$work/root"
expect_hardened "$work/root/usr/bin/objcount"
for run in built:"$build/objcount" extracted:"$work/root/usr/bin/objcount"; do
  program=${run#*:}
  folder="$work/run-${run%%:*}"
  mkdir "$folder"
  cp "$examples"/Sample?.bmp "$folder"/
  # A PNG under a BMP name: read through the reader module, which the
  # extracted program finds from its own place.
  convert "$examples/Sample1.bmp" "PNG:$folder/Sample1.bmp"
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
