#!/usr/bin/env bash
# Sets up the machine, builds everything (plain and with sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/install-page-tests.sh
jobs=$(nproc)

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$jobs"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DVORLINK_SANITIZE=ON -DVORLINK_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs"

# Tests that need a screen get a virtual one; they are marked to run one at a time.
run_ctest() {
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$1" --output-on-failure -j"$jobs" --timeout 300
}
echo "== tests =="
run_ctest build/release
echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer =="
# Leaks are tracked, except in fontconfig's caches, which live until exit.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_ctest build/asan
echo "== Windows build and its tests under Wine =="
tools/test-win32.sh build/win32
echo "== fuzz targets, 20 s each =="
FUZZ_JOBS="$jobs" tools/fuzz.sh 20
