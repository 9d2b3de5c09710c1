#!/usr/bin/env bash
# What the idle program costs: PSS and CPU of every process of the program
# (vorlink and its web-view helpers) over a window of seconds, on a private
# virtual screen with a private base folder, no game client running.
#   bench/idle/measure.sh [BUILD_DIR] [SECONDS]
# The main window shows itself once its page is ready; it is then closed
# (hidden, as its close button does) unless VORLINK_IDLE_SHOW_MAIN=1, so both
# states can be compared.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
seconds=${2:-60}
exe="$build/src/app/vorlink"
[ -x "$exe" ] || { echo "no program at $exe: build it first" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp "$root/resources/config.json" "$work/config.json"
cp -r "$root/data" "$work/data"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

cd "$work"
"$exe" >/dev/null 2>&1 &
pid=$!
sleep 8  # start-up, first page loads
if [ "${VORLINK_IDLE_SHOW_MAIN:-0}" != 1 ]; then python3 "$root/bench/idle/close_window.py" "沃林托维助手"; sleep 2; fi

# The program and every process it started (the web views' helpers).
family() {
  local all=("$pid") frontier=("$pid") next
  while [ ${#frontier[@]} -gt 0 ]; do
    next=()
    for p in "${frontier[@]}"; do
      for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do all+=("$c"); next+=("$c"); done
    done
    frontier=("${next[@]}")
  done
  echo "${all[@]}"
}
ticks() { awk '{print $14 + $15}' /proc/"$1"/stat 2>/dev/null || echo 0; }
pss_kib() { awk '/^Pss:/ {print $2}' /proc/"$1"/smaps_rollup 2>/dev/null || echo 0; }
# Pages no other process maps: unlike PSS, not lowered by other programs that
# happen to map the same libraries.
uss_kib() { awk '/^Private_(Clean|Dirty):/ {n += $2} END {print n + 0}' /proc/"$1"/smaps_rollup 2>/dev/null || echo 0; }

procs=$(family)
declare -A before
for p in $procs; do before[$p]=$(ticks "$p"); done
sleep "$seconds"
hz=$(getconf CLK_TCK)
{
  for p in $procs; do
    [ -d /proc/"$p" ] || continue
    echo "$p $(cat /proc/"$p"/comm) $(pss_kib "$p") $(( $(ticks "$p") - ${before[$p]} )) $(uss_kib "$p")"
  done
} | awk -v hz="$hz" -v s="$seconds" '
  BEGIN { printf "%-8s %-24s %10s %10s %10s\n", "pid", "process", "PSS MiB", "USS MiB", "CPU %" }
  { printf "%-8s %-24s %10.1f %10.1f %10.3f\n", $1, $2, $3 / 1024, $5 / 1024, 100 * $4 / hz / s; pss += $3; uss += $5; t += $4 }
  END { printf "%-8s %-24s %10.1f %10.1f %10.3f\n", "all", "(over " s " s)", pss / 1024, uss / 1024, 100 * t / hz / s }'
