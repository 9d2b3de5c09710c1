#!/usr/bin/env bash
# Loads "/api/status" of the panel server with wrk and, in the same run, nginx
# serving the same bytes as a static file with "Connection: close", then
# prints both rates and their ratio. Target: at least 0.5, no failed request.
#
# usage: bench/web_panel/run.sh [build-dir] [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/bench}
seconds=${2:-5}
threads=2
connections=32

missing=()
command -v wrk >/dev/null || missing+=(wrk)
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || missing+=(nginx-light)
command -v curl >/dev/null || missing+=(curl)
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]}; install with: tools/install-deps.sh" >&2
  exit 2
fi
. "$root/bench/web_panel/servers.sh"

if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" -j4 --target web_panel_bench_server; } >"/tmp/web_panel_bench_build.log" 2>&1; then
  echo "build failed; see /tmp/web_panel_bench_build.log" >&2
  exit 1
fi

start_servers "$build" auto

# Prints "rate failures" for one wrk run.
load() {
  local out
  out=$(wrk -t"$threads" -c"$connections" -d"${seconds}s" "$1")
  local rate errors non2xx
  rate=$(awk '/Requests\/sec:/ {print $2}' <<<"$out")
  errors=$(awk '/Socket errors:/ {gsub(",", ""); print $4 + $6 + $8 + $10}' <<<"$out")
  non2xx=$(awk '/Non-2xx or 3xx responses:/ {print $5}' <<<"$out")
  echo "$rate $(( ${errors:-0} + ${non2xx:-0} ))"
}

read -r panel_rate panel_failed < <(load "http://127.0.0.1:$panel_port/api/status")
read -r nginx_rate nginx_failed < <(load "http://127.0.0.1:$nginx_port/api/status")
ratio=$(awk -v a="$panel_rate" -v b="$nginx_rate" 'BEGIN { printf "%.2f", a / b }')

printf 'body: %s bytes, %s threads, %s connections, %ss each\n' "$(stat -c %s "$work/status.json")" \
  "$threads" "$connections" "$seconds"
printf 'panel /api/status: %10.0f req/s, %s failed\n' "$panel_rate" "$panel_failed"
printf 'nginx static file: %10.0f req/s, %s failed\n' "$nginx_rate" "$nginx_failed"
printf 'ratio: %s (target >= 0.5, no failed request)\n' "$ratio"
if awk -v r="$ratio" 'BEGIN { exit !(r >= 0.5) }' && [ "$panel_failed" = 0 ]; then
  echo "PASS"
else
  echo "FAIL"
  exit 1
fi
