# The Debian source package, in a scratch copy of the source: dpkg-source
# makes it and dpkg-buildpackage builds the binary package from it (with
# the unit tests); lintian finds no error or warning in either; the
# package holds what the CPack package holds, hardened by dpkg-buildflags;
# its autopkgtest passes against the built .deb on this machine.
#   source_package.sh SOURCE_DIR VERSION
# Exits 77 (skipped) when a packaging tool is missing.
set -u
source_dir=$1
version=$2
. "$(dirname "$0")/common.sh"

for tool in dpkg-buildpackage dh lintian autopkgtest; do
  command -v "$tool" >/dev/null ||
    { echo "skipped: $tool is not installed"; exit 77; }
done
changelog_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "debian/changelog is at $changelog_version, the build at $version"

work=$(mktemp -d "${TMPDIR:-/tmp}/objcount-source-XXXXXX")
trap 'rm -rf "$work"' EXIT
tree="$work/objcount-$version"
mkdir "$tree"
# The files of the source, without build folders or version control.
(cd "$source_dir" && git ls-files -co --exclude-standard -z | tar --null -T - -cf -) |
  tar -C "$tree" -xf - || { fail "cannot copy the source"; exit 1; }

arch=$(dpkg --print-architecture)
(cd "$tree" && dpkg-source -b . && DEB_BUILD_OPTIONS="parallel=$(nproc)" \
  dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 ||
  { tail -n 60 "$work/build.log" >&2; fail "the package does not build"; exit 1; }
grep -q "tests passed" "$work/build.log" || fail "dh_auto_test ran no tests"
for options in nocheck "nocheck parallel=2"; do
  steps=$(cd "$tree" && DEB_BUILD_OPTIONS=$options make -s -n -f debian/rules \
    override_dh_auto_configure override_dh_auto_test)
  grep -q -- "-DOBJCOUNT_BUILD_TESTS=OFF" <<<"$steps" && ! grep -q ctest <<<"$steps" ||
    fail "DEB_BUILD_OPTIONS=$options still builds or runs the tests: $steps"
done
deb="$work/objcount_${version}_$arch.deb"
expect_package_contents "$deb"
dpkg-deb -x "$deb" "$work/root"
expect_hardened "$work/root/usr/bin/objcount"

lintian --fail-on error,warning --tag-display-limit 0 --info \
  "$work/objcount_${version}_$arch.changes" "$work/objcount_$version.dsc" \
  >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian finds errors or warnings"; }
cat "$work/lintian.log"

# autopkgtest's null server installs the package on this machine itself,
# so it runs only when asked for by name (bash scripts/setup.sh
# test-package). Whatever was installed before is put back: a package of
# objcount as it was (repacked from what is installed), or none.
if [ "${OBJCOUNT_AUTOPKGTEST:-}" != 1 ]; then
  echo "autopkgtest not run: it installs the package (bash scripts/setup.sh test-package)"
elif [ "$(id -u)" -ne 0 ]; then
  echo "autopkgtest skipped: installing the package needs root"
else
  mkdir "$work/installed-before"
  if [[ $(dpkg-query -W -f='${Status}' objcount 2>/dev/null) == *"install ok installed"* ]]; then
    (cd "$work/installed-before" && dpkg-repack objcount >/dev/null) ||
      fail "the installed objcount cannot be repacked to be put back"
  fi
  autopkgtest_status=0
  autopkgtest --output-dir "$work/autopkgtest" "$deb" \
    "$work/objcount_$version.dsc" -- null >"$work/autopkgtest.log" 2>&1 ||
    autopkgtest_status=$?
  before=$(find "$work/installed-before" -name '*.deb' | head -n 1)
  if [ -n "$before" ]; then
    dpkg -i "$before" >/dev/null || fail "the objcount installed before is not back"
  else
    dpkg --purge objcount >/dev/null 2>&1 || true
  fi
  [ "$autopkgtest_status" -eq 0 ] ||
    { tail -n 40 "$work/autopkgtest.log" >&2; fail "autopkgtest fails"; }
  passed=$(grep -E "^(examples|version) +PASS" "$work/autopkgtest.log")
  echo "$passed"
  [ "$(wc -l <<<"$passed")" -eq 2 ] || fail "autopkgtest did not pass both tests"
fi

[ "$failures" -eq 0 ] || exit 1
echo "source package checks passed"
