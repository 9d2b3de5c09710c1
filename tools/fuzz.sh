#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz/ with clang's libFuzzer (with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for a fixed
# time, a few at once. Inputs found are kept in BUILD_DIR/corpus/<target>
# between runs; a crash leaves its input in BUILD_DIR/crashes/.
#   tools/fuzz.sh [SECONDS_PER_TARGET] [BUILD_DIR] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=${2:-build/fuzz}
shift $(( $# < 2 ? $# : 2 ))
jobs=${FUZZ_JOBS:-4}

command -v clang++-16 >/dev/null || tools/install-deps.sh
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang-16 CXX=clang++-16 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLINK_FUZZ=ON \
  -DVORLINK_BUILD_BENCH=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_targets >"$build/fuzz_build.log" 2>&1 || {
  tail -40 "$build/fuzz_build.log"
  exit 1
}

mkdir -p "$build/corpus" "$build/crashes" "$build/logs"
run_one() {
  local name=$1 seconds=$2 build=$3 max_len=$4
  shift 4
  mkdir -p "$build/corpus/$name"
  # The first folder takes what the run finds; the seed folders are only read.
  if "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
       -artifact_prefix="$build/crashes/$name-" -print_final_stats=1 "$build/corpus/$name" "$@" \
       >"$build/logs/$name.log" 2>&1; then
    echo "fuzz $name: $(awk '/stat::number_of_executed_units/ {print $2}' "$build/logs/$name.log") inputs in ${seconds}s, no fault"
  else
    echo "fuzz $name: FAULT (log: $build/logs/$name.log)"
    grep -E "ERROR|expectation failed|SUMMARY|Test unit written" "$build/logs/$name.log" | head -8
    return 1
  fi
}
export -f run_one

selected=("$@")
status=0
while read -r name max_len folders; do
  [ -z "$name" ] && continue
  if [ ${#selected[@]} -gt 0 ] && [[ ! " ${selected[*]} " == *" $name "* ]]; then continue; fi
  printf '%s %s %s\n' "$name" "$max_len" "$folders"
done <"$build/fuzz_targets.txt" |
  xargs -P "$jobs" -L 1 bash -c 'run_one "$0" '"$seconds"' '"$build"' "$@"' || status=1
exit $status
