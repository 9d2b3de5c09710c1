#!/usr/bin/env bash
# "/api/status" answer times of the panel server while it holds a flood of
# idle and slow connections, opened in one burst, beside nginx serving the
# same bytes in the same run under the same flood; and the time until each
# server has accepted the whole burst. Targets: every burst accepted within
# 1 s, the panel's 99th percentile under 100 ms in every row, no failed request.
#
# usage: bench/web_panel/flood.sh [build-dir] [requests-per-row]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/bench}
requests=${2:-600}
. "$root/bench/web_panel/servers.sh"

missing=()
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || missing+=(nginx-light)
command -v curl >/dev/null || missing+=(curl)
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]}; install with: tools/install-deps.sh" >&2
  exit 2
fi

if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" -j4 --target web_panel_bench_server web_panel_flood_latency; } \
     >"/tmp/web_panel_flood_build.log" 2>&1; then
  echo "build failed; see /tmp/web_panel_flood_build.log" >&2
  exit 1
fi

# The flood and the servers each hold thousands of descriptors.
ulimit -n "$(ulimit -Hn)"
start_servers "$build"

client="$build/bench/web_panel/web_panel_flood_latency"
# nginx's connections are held by its worker.
nginx_worker=""
for _ in $(seq 50); do nginx_worker=$(pgrep -P "$nginx_pid" | head -1) && [ -n "$nginx_worker" ] && break; sleep 0.1; done
verdict=PASS
printf 'body: %s bytes, %s requests per row, one at a time; times in ms; load average %s\n' \
  "$(stat -c %s "$work/status.json")" "$requests" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-24s %-6s %10s %8s %8s %8s %7s %9s\n' "held" "server" "accept all" "median" "p99" "worst" "failed" "reopened"
for row in "0 0" "2000 0" "0 200" "2000 200"; do
  read -r idle slow <<<"$row"
  label="$idle idle, $slow slow"
  read -r p_acc p_med p_99 p_max p_fail p_re < <("$client" "$panel_port" "$idle" "$slow" "$requests" "$server_pid")
  read -r n_acc n_med n_99 n_max n_fail n_re < <("$client" "$nginx_port" "$idle" "$slow" "$requests" "$nginx_worker")
  printf '%-24s %-6s %10s %8s %8s %8s %7s %9s\n' "$label" panel "$p_acc" "$p_med" "$p_99" "$p_max" "$p_fail" "$p_re"
  printf '%-24s %-6s %10s %8s %8s %8s %7s %9s\n' "" nginx "$n_acc" "$n_med" "$n_99" "$n_max" "$n_fail" "$n_re"
  if ! awk -v p="$p_99" -v a="$p_acc" 'BEGIN { exit !(p < 100 && a >= 0 && a < 1000) }' || [ "$p_fail" != 0 ]; then
    verdict=FAIL
  fi
done
echo "targets: panel accepts each burst within 1000 ms, p99 < 100 ms in every row, no failed request"
echo "$verdict"
[ "$verdict" = PASS ]
