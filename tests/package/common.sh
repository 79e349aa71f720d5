# Shared by the package tests: what a built objcount package must hold and
# how its program must be built, whichever way the package was made.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Depends taken from the program's shared libraries, and every file where
# the package puts it.
expect_package_contents() {  # DEB
  local deb=$1 depends contents library path
  depends=$(dpkg-deb -f "$deb" Depends)
  [ -n "$depends" ] || fail "Depends is empty"
  for library in libopencv-core libopencv-imgcodecs libopencv-highgui libx11 libc6; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
  done
  contents=$(dpkg-deb -c "$deb")
  for path in ./usr/bin/objcount ./usr/share/man/man1/objcount.1.gz \
    ./usr/share/doc/objcount/copyright ./usr/share/doc/objcount/changelog.gz \
    ./usr/share/doc/objcount/README.md ./usr/share/doc/objcount/examples/Sample0.bmp \
    ./usr/share/lintian/overrides/objcount \
    ./usr/lib/objcount/modules/objcount-windows.so \
    ./usr/lib/objcount/modules/objcount-reader.so \
    ./usr/lib/objcount/modules/objcount-decoders.so; do
    # (debhelper compresses the larger documents.)
    grep -Eq " $path(\.gz)?\$" <<<"$contents" || fail "package lacks $path"
  done
}

# The packaged program hardened and stripped.
expect_hardened() {  # PROGRAM
  local program=$1 hardening feature branch_targets
  if command -v hardening-check >/dev/null; then
    # Debian 12's C start-up files (Scrt1.o, crti.o, crtn.o) carry no CET
    # property, so the linker marks no program of this release as CET-ready
    # (ls and Xvfb answer "no" as well): the note is not asked for, and the
    # entry instructions that -fcf-protection puts in every function are
    # counted instead.
    hardening=$(hardening-check --nocfprotection "$program")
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
  branch_targets=$(objdump -d "$program" | grep -c endbr64)
  [ "$branch_targets" -gt 20 ] ||
    fail "built without -fcf-protection: $branch_targets endbr64 instructions"
  file "$program" | grep -q "not stripped" &&
    fail "the packaged binary is not stripped"
}
