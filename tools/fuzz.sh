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
ran="$build/ran"
rm -rf "$ran"
mkdir -p "$ran"
# One manifest line: the target's name, its longest input and its seed
# folders (none for a target without seeds).
run_one() {
  local seconds=$1 build=$2 line=$3
  local -a parts
  read -r -a parts <<<"$line"
  local name=${parts[0]} max_len=${parts[1]}
  local -a folders=("${parts[@]:2}")
  mkdir -p "$build/corpus/$name"
  # The first folder takes what the run finds; the seed folders are only read.
  if "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
       -artifact_prefix="$build/crashes/$name-" -print_final_stats=1 "$build/corpus/$name" "${folders[@]}" \
       >"$build/logs/$name.log" 2>&1; then
    echo "fuzz $name: $(awk '/stat::number_of_executed_units/ {print $2}' "$build/logs/$name.log") inputs in ${seconds}s, no fault"
    echo ok >"$build/ran/$name"
  else
    echo "fuzz $name: FAULT (log: $build/logs/$name.log)"
    grep -E "ERROR|expectation failed|SUMMARY|Test unit written" "$build/logs/$name.log" | head -8
    echo fault >"$build/ran/$name"
    return 1
  fi
}
export -f run_one

selected=("$@")
wanted=()
while read -r name _; do
  [ -z "$name" ] && continue
  if [ ${#selected[@]} -gt 0 ] && [[ ! " ${selected[*]} " == *" $name "* ]]; then continue; fi
  wanted+=("$name")
done <"$build/fuzz_targets.txt"
for name in "${selected[@]}"; do
  [[ " ${wanted[*]} " == *" $name "* ]] || { echo "fuzz: no target named $name" >&2; exit 1; }
done

status=0
# One whole manifest line per run: a line may end in a blank (no seed folders),
# which xargs -L would join to the next line.
grep -v '^[[:space:]]*$' "$build/fuzz_targets.txt" |
  while IFS= read -r line; do
    name=${line%% *}
    if [[ " ${wanted[*]} " == *" $name "* ]]; then printf '%s\0' "$line"; fi
  done |
  xargs -0 -P "$jobs" -n 1 bash -c 'run_one '"$seconds"' '"$build"' "$0"' || status=1

passed=() faulted=() missed=()
for name in "${wanted[@]}"; do
  case "$(cat "$ran/$name" 2>/dev/null)" in
    ok) passed+=("$name") ;;
    fault) faulted+=("$name") ;;
    *) missed+=("$name") ;;
  esac
done
echo "fuzz: ran ${#passed[@]} of ${#wanted[@]} without fault: ${passed[*]}"
[ ${#faulted[@]} -eq 0 ] || { echo "fuzz: FAULT in ${faulted[*]}"; status=1; }
[ ${#missed[@]} -eq 0 ] || { echo "fuzz: DID NOT RUN: ${missed[*]}"; status=1; }
exit $status
