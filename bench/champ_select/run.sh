#!/usr/bin/env bash
# The swap latency of champion select: from a wished-for champion appearing on
# the bench of the fake client's session to the real program's swap request
# arriving there, median and worst over 50 tries. Target: under 250 ms.
#
# usage: bench/champ_select/run.sh [build-dir] [tries]
# (the program binds the fixed panel port and the game's port; the benchmark
# makes a network namespace of its own for them, see tests/app/program_harness.h)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/bench}
tries=${2:-50}

if [ -z "${DISPLAY:-}" ]; then
  exec "$root/tools/with-xvfb.sh" "$0" "$@"
fi

if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" -j4 --target vorlink champ_select_bench; } >/tmp/champ_select_bench_build.log 2>&1; then
  echo "build failed; see /tmp/champ_select_bench_build.log" >&2
  exit 1
fi
exec "$build/bench/champ_select/champ_select_bench" "$tries"
