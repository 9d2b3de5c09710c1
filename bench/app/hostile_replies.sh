#!/usr/bin/env bash
# Memory the program gives back after hostile client replies: the resident
# size of the vorlink process with a fake client in the lobby, idle, then
# while every client reply is hostile (30 MB bodies, a million nested
# brackets, torn JSON, connections dropped mid-body), then once the replies
# are sane again, beside the target (at most 1.5 x the idle figure).
#
# usage: bench/app/hostile_replies.sh [build-dir] [hostile-seconds]
# (the program binds the fixed panel port: when several builds run at once,
# run it in a network namespace of its own, e.g. under `unshare -n`)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-300}

if [ -z "${DISPLAY:-}" ]; then
  exec "$root/tools/with-xvfb.sh" "$0" "$@"
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  exec dbus-run-session -- "$0" "$@"
fi

configure=()
[ -f "$build/CMakeCache.txt" ] || configure=(-DCMAKE_BUILD_TYPE=Release)
if ! { cmake -S "$root" -B "$build" "${configure[@]}" &&
       cmake --build "$build" -j4 --target vorlink app_bench_fake_hostile_lobby; } >/tmp/app_hostile_bench_build.log 2>&1; then
  echo "build failed; see /tmp/app_hostile_bench_build.log" >&2
  exit 1
fi
build=$(cd "$build" && pwd)
if ss -ltn 2>/dev/null | grep -q '127.0.0.1:17320 '; then
  echo "port 17320 is taken: another program runs; try again later or under unshare -n" >&2
  exit 1
fi

rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

coproc CLIENT { "$build/bench/app/app_bench_fake_hostile_lobby"; }
read -r client_dir <&"${CLIENT[0]}"

work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$root/resources/config.json" "$work/config.json"
cp -r "$root/data" "$work/data"
mkdir -p "$work/runtime" "$work/cache"
sed -i "s|\"lol_client_path\": null|\"lol_client_path\": \"$client_dir\"|" "$work/config.json"
(cd "$work" && XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache" exec "$build/src/app/vorlink" >/dev/null 2>&1) &
pid=$!
for _ in $(seq 300); do
  grep -q "软件启动成功" "$work/helper.log" 2>/dev/null && break
  sleep 0.1
done
sleep 20
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
idle=$(rss_mb "$pid")
echo "client in the lobby, sane replies: vorlink RSS $idle MB"

echo hostile >&"${CLIENT[1]}"
peak=$idle
for _ in $(seq "$seconds"); do
  sleep 1
  now=$(rss_mb "$pid")
  peak=$(awk -v a="$peak" -v b="$now" 'BEGIN { print (b > a) ? b : a }')
done
under=$(rss_mb "$pid")
echo sane >&"${CLIENT[1]}"
read -r sent <&"${CLIENT[0]}"
echo "hostile replies for $seconds s ($sent replies): RSS $under MB at the end, $peak MB at most"
sleep 30
after=$(rss_mb "$pid")
awk -v a="$after" -v i="$idle" 'BEGIN {
  printf "sane replies again, 30 s later: RSS %.1f MB (target at most %.1f MB = 1.5 x idle) %s\n",
    a, 1.5 * i, (a <= 1.5 * i) ? "ok" : "OVER" }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
eval "exec ${CLIENT[1]}>&-"
wait "$CLIENT_PID" 2>/dev/null || true
