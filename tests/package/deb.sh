# The Debian package: its name, what it installs, Depends taken from the
# program's shared libraries, lintian with no error or warning, the
# packaged binary hardened, and the extracted program running on the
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
[ -n "$depends" ] || fail "Depends is empty"
for library in libopencv-core libopencv-imgcodecs libopencv-highgui libx11 libc6; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/objcount ./usr/share/man/man1/objcount.1.gz \
  ./usr/share/doc/objcount/copyright ./usr/share/doc/objcount/changelog.gz \
  ./usr/share/doc/objcount/README.md ./usr/share/doc/objcount/examples/Sample0.bmp \
  ./usr/lib/objcount/modules/objcount-windows.so \
  ./usr/lib/objcount/modules/objcount-reader.so; do
  grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done

# lintian as a Debian archive would run it; its one override, for the
# report's column title, is shipped in the package.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian finds errors or warnings"; }
else
  fail "lintian is not installed"
fi

dpkg-deb -x "$deb" "$work/root"
if command -v hardening-check >/dev/null; then
  # Debian 12's C start-up files (Scrt1.o, crti.o, crtn.o) carry no CET
  # property, so the linker marks no program of this release as CET-ready
  # (ls and Xvfb answer "no" as well): the note is not asked for, and the
  # entry instructions that -fcf-protection puts in every function are
  # counted instead.
  hardening=$(hardening-check --nocfprotection "$work/root/usr/bin/objcount")
  grep ': no' <<<"$hardening" | grep -qv '(ignored)' &&
    fail "hardening-check says no: $hardening"
  for feature in "Position Independent Executable: yes" \
    "Stack protected: yes" "Fortify Source functions: yes" \
    "Read-only relocations: yes" "Immediate binding: yes"; do
    grep -qF "$feature" <<<"$hardening" || fail "not hardened: $feature"
  done
else
  fail "hardening-check is not installed"
fi
branch_targets=$(objdump -d "$work/root/usr/bin/objcount" | grep -c endbr64)
[ "$branch_targets" -gt 20 ] ||
  fail "built without -fcf-protection: $branch_targets endbr64 instructions"
file "$work/root/usr/bin/objcount" | grep -q "not stripped" &&
  fail "the packaged binary is not stripped"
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
