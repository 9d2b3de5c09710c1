#!/usr/bin/env bash
# What the idle program costs: PSS of the program and every process it started
# together, and their CPU share of one core, window shown and hidden, with no
# game client and with a fake client in the lobby, then in a game with no
# augment choice on screen; and the time from a show request to the main page
# drawn. Each figure is printed beside its target:
#   window hidden (no client or lobby): <= 100 MB, <= 0.1 % of one core
#   window shown: <= 250 MB
#   in game, no choice, window hidden: <= 200 MB, <= 0.5 % of one core
#   reopen to drawn page: < 500 ms
# First, what one idle request costs at the program's pace and how many
# connections it took (app_idle_requests): the fake client and game close a
# connection after 5 requests or 1 s idle, so the lobby's CPU figure counts
# the TLS handshakes they force besides the program's own requests.
#
# usage: bench/app/idle.sh [build-dir] [seconds]
# The program binds the fixed panel port (17320) and the game's port (2999):
# the benchmark, like the program tests, enters a network namespace of its
# own where the kernel allows one, and runs on a virtual X screen of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/bench}
seconds=${2:-60}

if [ -z "${DISPLAY:-}" ] || [ -z "${VORLINK_IDLE_SCREEN:-}" ]; then
  export VORLINK_IDLE_SCREEN=1
  exec "$root/tools/with-xvfb.sh" "$0" "$@"
fi

# An existing build folder is used as it is configured; a new one is a release build.
configure=()
[ -f "$build/CMakeCache.txt" ] || configure=(-DCMAKE_BUILD_TYPE=Release)
if ! { cmake -S "$root" -B "$build" "${configure[@]}" &&
       cmake --build "$build" -j4 --target vorlink app_idle_bench app_idle_requests; } >/tmp/app_idle_bench_build.log 2>&1; then
  echo "build failed; see /tmp/app_idle_bench_build.log" >&2
  exit 1
fi
"$build/bench/app/app_idle_requests" "$((seconds < 20 ? seconds : 20))"
exec "$build/bench/app/app_idle_bench" "$seconds"
