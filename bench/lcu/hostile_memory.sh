#!/usr/bin/env bash
# Memory given back after hostile client replies: the resident size of a
# process reading the client API on several threads while the replies are
# sane, while they are hostile (30 MB bodies, a million nested brackets, torn
# JSON, connections dropped mid-body) and once they are sane again, beside
# the target (after the load at most 1.5 x the idle figure).
#
# usage: bench/lcu/hostile_memory.sh [build-dir] [hostile-seconds] [threads]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-300}
threads=${3:-4}

# An existing build folder is used as it is configured; a new one is a release build.
configure=()
[ -f "$build/CMakeCache.txt" ] || configure=(-DCMAKE_BUILD_TYPE=Release)
if ! { cmake -S "$root" -B "$build" "${configure[@]}" &&
       cmake --build "$build" -j4 --target lcu_hostile_memory; } >/tmp/lcu_hostile_memory_build.log 2>&1; then
  echo "build failed; see /tmp/lcu_hostile_memory_build.log" >&2
  exit 1
fi
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/lcu/lcu_hostile_memory" "$seconds" "$threads"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
