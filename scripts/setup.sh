#!/usr/bin/env bash
# Sets objcount up on a Debian 12 machine, installing what is missing.
#
#   bash scripts/setup.sh run    build, then run objcount on a copy of
#                                examples/ in a scratch folder, with windows
#   bash scripts/setup.sh test   build with the tests and run them all, again
#                                with sanitizers, then fuzz for a minute
#   bash scripts/setup.sh bench [EARLIER_OBJCOUNT]
#                                build, then measure the analysis stages and
#                                a whole run on large pictures
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

build_packages=(g++ cmake make libopencv-dev libx11-dev libxrandr-dev qtbase5-dev dpkg-dev)
test_packages=(libgtest-dev libbenchmark-dev xvfb xdotool x11-apps imagemagick
  valgrind clang libclang-rt-14-dev clang-format clang-tidy lintian devscripts
  openbox strace x11-utils file libxtst-dev debhelper autopkgtest)
bench_packages=(libbenchmark-dev libxtst-dev time xvfb openbox xdotool)

install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
}

build_preset() {  # PRESET (CMakePresets.json): configure and build
  cmake --preset "$1" -S "$root" >/dev/null
  cmake --build "$(preset_folder "$1")" -j"$(nproc)"
}

preset_folder() {
  case $1 in
    sanitize) echo "$root/build-sanitize" ;;
    fuzz) echo "$root/build-fuzz" ;;
    *) echo "$build" ;;
  esac
}

case "${1:-}" in
  run)
    install_missing "${build_packages[@]}"
    build_preset release
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-run-XXXXXX")
    cp "$root"/examples/Sample?.bmp "$scratch"/
    echo "running objcount in $scratch: press a key in its windows for each sample"
    status=0
    (cd "$scratch" && "$build/objcount") || status=$?
    echo "status $status; what the run wrote is in $scratch:"
    ls "$scratch"
    exit "$status"
    ;;
  test)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    build_preset ci
    (cd "$build" && ctest --output-on-failure -j"$(nproc)")
    # The same tests on a build with AddressSanitizer (leaks included) and
    # UndefinedBehaviorSanitizer. Their own exit statuses keep a report
    # from passing for one of the run's stops.
    build_preset sanitize
    (cd "$root/build-sanitize" &&
      ASAN_OPTIONS=detect_leaks=1:exitcode=86 \
        UBSAN_OPTIONS=print_stacktrace=1:exitcode=87 \
        ctest --output-on-failure -j"$(nproc)")
    # A minute of fuzzing the loading and analysis of a sample.
    build_preset fuzz
    bash "$root/fuzz/run.sh" "$root/build-fuzz" 60
    ;;
  bench)
    install_missing "${build_packages[@]}" "${bench_packages[@]}"
    build_preset bench
    "$build/bench/bench_analysis"
    "$build/bench/bench_zoom"
    # Whole runs and window latency, beside an earlier build's objcount when
    # one is named; then the peak memory of a whole run.
    bash "$root/bench/compare.sh" "$build" "${2:-}"
    bash "$root/bench/whole_run.sh" "$build"
    ;;
  *)
    echo "usage: bash scripts/setup.sh run|test|bench" >&2
    exit 2
    ;;
esac
