#!/usr/bin/env bash
# The idle program's cost: CPU share of one core and resident memory of the
# vorlink process and, separately, of its web-view processes, over 60 s after
# start-up, first with no client running, then with a fake client in the
# lobby. Targets: under 0.2 % of one core; under 80 MB for vorlink, under
# 150 MB with its web-view processes.
#
# usage: bench/app/idle.sh [build-dir] [seconds]
# (the program binds the fixed panel port: when several builds run at once,
# run it in a network namespace of its own, e.g. under `unshare -n`)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/bench}
seconds=${2:-60}

if [ -z "${DISPLAY:-}" ]; then
  exec "$root/tools/with-xvfb.sh" "$0" "$@"
fi
# A session bus of its own, so the tray icon is part of what is measured.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  exec dbus-run-session -- "$0" "$@"
fi

# An existing build folder is used as it is configured; a new one is a release build.
configure=()
[ -f "$build/CMakeCache.txt" ] || configure=(-DCMAKE_BUILD_TYPE=Release)
if ! { cmake -S "$root" -B "$build" "${configure[@]}" &&
       cmake --build "$build" -j4 --target vorlink app_bench_fake_lobby; } >/tmp/app_idle_bench_build.log 2>&1; then
  echo "build failed; see /tmp/app_idle_bench_build.log" >&2
  exit 1
fi
build=$(cd "$build" && pwd)  # the program runs from a folder of its own
exe=$build/src/app/vorlink
ticks=$(getconf CLK_TCK)
page_kb=$(( $(getconf PAGESIZE) / 1024 ))

# Every descendant of a process (web-view helpers are children of children).
descendants() {
  local parent=$1 child
  for child in $(ps -o pid= --ppid "$parent"); do
    echo "$child"
    descendants "$child"
  done
}
# utime + stime of the processes, in clock ticks.
cpu_ticks() {
  local total=0 pid fields
  for pid in "$@"; do
    fields=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null) || continue
    set -- $fields
    total=$(( total + ${12} + ${13} ))
  done
  echo "$total"
}
rss_kb() {
  local total=0 pid pages
  for pid in "$@"; do
    pages=$(awk '{print $2}' "/proc/$pid/statm" 2>/dev/null) || continue
    total=$(( total + pages * page_kb ))
  done
  echo "$total"
}

measure() {
  local label=$1 lockfile=$2 work pid helpers
  work=$(mktemp -d)
  cp "$root/resources/config.json" "$work/config.json"
  cp -r "$root/data" "$work/data"
  mkdir -p "$work/runtime" "$work/cache"
  if [ -n "$lockfile" ]; then
    sed -i "s|\"lol_client_path\": null|\"lol_client_path\": \"$lockfile\"|" "$work/config.json"
  fi
  (cd "$work" && XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache" exec "$exe" >/dev/null 2>&1) &
  pid=$!
  for _ in $(seq 300); do
    grep -q "软件启动成功" "$work/helper.log" 2>/dev/null && break
    sleep 0.1
  done
  # Let the windows, the pages and the first checks settle.
  sleep 10
  helpers=$(descendants "$pid" | tr '\n' ' ')
  local start_main start_helpers
  start_main=$(cpu_ticks "$pid")
  start_helpers=$(cpu_ticks $helpers)
  sleep "$seconds"
  helpers=$(descendants "$pid" | tr '\n' ' ')
  local main_cpu helper_cpu main_rss helper_rss
  main_cpu=$(( $(cpu_ticks "$pid") - start_main ))
  helper_cpu=$(( $(cpu_ticks $helpers) - start_helpers ))
  main_rss=$(rss_kb "$pid")
  helper_rss=$(rss_kb $helpers)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  kill $helpers 2>/dev/null || true
  rm -rf "$work"
  awk -v l="$label" -v mc="$main_cpu" -v hc="$helper_cpu" -v t="$ticks" -v s="$seconds" \
      -v mr="$main_rss" -v hr="$helper_rss" 'BEGIN {
    printf "%-16s vorlink: %.3f %% of one core, %.1f MB | web views: %.3f %%, %.1f MB | together %.1f MB\n",
      l, 100 * mc / t / s, mr / 1024, 100 * hc / t / s, hr / 1024, (mr + hr) / 1024 }'
}

measure "no client" ""
coproc LOBBY { "$build/bench/app/app_bench_fake_lobby"; }
read -r lobby_dir <&"${LOBBY[0]}"
measure "client in lobby" "$lobby_dir"
eval "exec ${LOBBY[1]}>&-"
wait "$LOBBY_PID" 2>/dev/null || true
