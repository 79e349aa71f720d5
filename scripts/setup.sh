#!/usr/bin/env bash
# Sets objcount up on a Debian 12 machine, installing what is missing.
#
#   bash scripts/setup.sh run    build, then run objcount on a copy of
#                                examples/ in a scratch folder, with windows
#   bash scripts/setup.sh test   build with the tests and run them all, again
#                                with sanitizers (those of the run's threads
#                                with ThreadSanitizer), then fuzz for a minute; the
#                                last lines say what passed. Installs no
#                                package but the ones it needs to build and
#                                test
#   bash scripts/setup.sh test-package
#                                the autopkgtest of the Debian package, which
#                                installs it on this machine (as root), then
#                                puts back what was installed before
#   bash scripts/setup.sh deps   only install what building and testing need
#   bash scripts/setup.sh bench [EARLIER_OBJCOUNT]
#                                build, then measure the analysis stages and
#                                a whole run on large pictures
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

build_packages=(g++ cmake make libopencv-dev libjpeg-dev libpng-dev libtiff-dev libx11-dev libxrandr-dev qtbase5-dev dpkg-dev)
test_packages=(libgtest-dev libbenchmark-dev xvfb xdotool x11-apps imagemagick
  valgrind clang libclang-rt-14-dev clang-format clang-tidy lintian devscripts
  openbox strace x11-utils file libxtst-dev debhelper autopkgtest dpkg-repack
  python3-pil python3-numpy python3-opencv python3-skimage python3-scipy
  locales libjpeg-turbo-progs pngcheck libtiff-tools parallel slurm-wlm munge
  python3-tifffile)
bench_packages=(libbenchmark-dev libxtst-dev time xvfb openbox xdotool
  imagemagick python3-pil python3-numpy python3-skimage python3-scipy
  python3-opencv python3-tifffile libtiff-tools)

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
    tsan) echo "$root/build-tsan" ;;
    fuzz) echo "$root/build-fuzz" ;;
    *) echo "$build" ;;
  esac
}

# The tests' logs: every phase's whole output, named in the verdict.
logs="$build/test-logs"

# Runs ctest in FOLDER (the tests of LABEL only, when given) with the
# given environment; its lines reach the terminal (a failing test's output
# among them) and NAME.log.
run_suite() {  # NAME FOLDER LABEL-or-empty [VARIABLE=VALUE ...]
  local name=$1 folder=$2 label=()
  [ -n "$3" ] && label=(-L "$3")
  shift 3
  (cd "$folder" && env "$@" ctest --output-on-failure -j"$(nproc)" "${label[@]}") 2>&1 |
    tee "$logs/$name.log"
}

# One line for a suite from its log: how many ran and passed, and which
# failed.
suite_verdict() {  # NAME
  local log="$logs/$1.log" summary failed
  summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
  [ -n "$summary" ] || summary="did not finish"
  printf '  %-10s %s\n' "$1:" "$summary"
  failed=$(sed -n '/^The following tests FAILED:/,$p' "$log" |
    grep -E '^[[:space:]]+[0-9]+ - ' || true)
  [ -z "$failed" ] || printf '%s\n' "$failed" | sed 's/^[[:space:]]*/               failed: /'
}

# The inputs the fuzzer stopped on, in base64, so that a fault found on a
# machine that is thrown away can be replayed elsewhere:
#   base64 -d >input && build-fuzz/fuzz/fuzz_sample input
print_fuzz_inputs() {
  local input
  for input in "$root/build-fuzz/fuzz-artifacts"/*; do
    [ -f "$input" ] || continue
    echo "the input $(basename "$input") ($(stat -c %s "$input") bytes), in base64:"
    base64 -w 76 "$input"
  done
}

test_all() {
  mkdir -p "$logs"
  local ci_status=0 sanitize_status=0 tsan_status=0 fuzz_status=0
  build_preset ci
  run_suite ci "$build" "" || ci_status=$?
  # The same tests on a build with AddressSanitizer (leaks included) and
  # UndefinedBehaviorSanitizer. Their own exit statuses keep a report
  # from passing for one of the run's stops.
  build_preset sanitize
  run_suite sanitize "$root/build-sanitize" "" ASAN_OPTIONS=detect_leaks=1:exitcode=86 \
    UBSAN_OPTIONS=print_stacktrace=1:exitcode=87 || sanitize_status=$?
  # The tests of the run's threads (the order of its files, signals and
  # kills) on a build with ThreadSanitizer.
  build_preset tsan
  run_suite tsan "$root/build-tsan" tsan || tsan_status=$?
  # A minute of fuzzing the loading and analysis of a sample. The decoder
  # complains of every broken input it is given; that goes to the log.
  build_preset fuzz
  echo "fuzzing for a minute (its output: $logs/fuzz.log)"
  bash "$root/fuzz/run.sh" "$root/build-fuzz" 60 >"$logs/fuzz.log" 2>&1 ||
    fuzz_status=$?
  echo
  echo "Verdict (whole logs in $logs):"
  suite_verdict ci
  suite_verdict sanitize
  suite_verdict tsan
  local runs
  # A fuzzer that stops on a fault prints no statistics.
  runs=$(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$logs/fuzz.log" | tail -n 1 || true)
  if [ "$fuzz_status" -eq 0 ]; then
    printf '  %-10s %s\n' "fuzzer:" "found nothing (${runs:-no statistics})"
  else
    printf '  %-10s %s\n' "fuzzer:" "FOUND A FAULT (status $fuzz_status): the end of $logs/fuzz.log"
    tail -n 40 "$logs/fuzz.log"
    print_fuzz_inputs
  fi
  if [ $((ci_status + sanitize_status + tsan_status + fuzz_status)) -eq 0 ]; then
    echo "all passed"
  else
    echo "FAILED"
    return 1
  fi
}

case "${1:-}" in
  run)
    install_missing "${build_packages[@]}"
    build_preset release
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/objcount-run-XXXXXX")
    cp "$root"/examples/Sample?.bmp "$scratch"/
    if [ -n "${DISPLAY:-}" ]; then
      echo "running objcount in $scratch: press a key in its windows for each sample"
    else
      echo "running objcount in $scratch without a display (DISPLAY is not set):"
      echo "it saves the result pictures without showing them"
    fi
    status=0
    (cd "$scratch" && "$build/objcount") || status=$?
    echo "status $status; what the run wrote is in $scratch:"
    ls "$scratch"
    echo "The program is $build/objcount: run it in a folder of your own"
    echo "Sample0.bmp ... Sample3.bmp. To install it for good, see \"Installing\""
    echo "in README.md (cmake --install, or a Debian package)."
    exit "$status"
    ;;
  test)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    test_all
    ;;
  deps)
    # What the tests need, alone: CI installs it first, so that it can
    # check that the test command itself changes no package.
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    ;;
  test-package)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    build_preset ci
    (cd "$build" && OBJCOUNT_AUTOPKGTEST=1 \
      ctest --output-on-failure -R '^debian_source_package$')
    ;;
  bench)
    install_missing "${build_packages[@]}" "${bench_packages[@]}"
    build_preset bench
    "$build/bench/bench_analysis"
    "$build/bench/bench_zoom"
    # Whole runs and window latency, beside an earlier build's objcount when
    # one is named; then the peak memory of a whole run.
    bash "$root/bench/compare.sh" "$build" "${2:-}"
    # What choosing each picture's level by Otsu's method costs.
    bash "$root/bench/red_auto.sh" "$build"
    # What the table and the lifted limit cost.
    bash "$root/bench/measures.sh" "$build"
    # What reading each kind of BMP costs.
    bash "$root/bench/bmp_reading.sh" "$build"
    bash "$root/bench/whole_run.sh" "$build"
    # What parting touching objects costs, and how well it counts clumps
    # beside scikit-image's recipe.
    bash "$root/bench/split.sh" "$build"
    # Millions of regions, beside an earlier build's objcount when named.
    bash "$root/bench/many_regions.sh" "$build" "${2:-}"
    # What each channel, stain and colour range costs.
    bash "$root/bench/channels.sh" "$build" "${2:-}"
    # The result pictures as BMP, PNG or none, and the summary.
    bash "$root/bench/results.sh" "$build"
    bash "$root/bench/option_cost.sh" "$build" "--summary summary.csv"
    bash "$root/bench/option_cost.sh" "$build" "--overlay" 32 9
    # What the rules cost on four photographs, and the memory plan against
    # the peak on a picture of the most regions.
    for rule in --exclude-edges "--max-area 5000" --fill-holes; do
      bash "$root/bench/option_cost.sh" "$build" "$rule" 4 15
    done
    bash "$root/bench/region_memory.sh" "$build"
    # 16-bit pictures beside their 8-bit twins.
    bash "$root/bench/sixteen_bits.sh" "$build"
    ;;
  *)
    echo "usage: bash scripts/setup.sh run|test|test-package|deps|bench" >&2
    exit 2
    ;;
esac
