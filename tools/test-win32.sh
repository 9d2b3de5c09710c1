#!/usr/bin/env bash
# Builds the Windows layer with mingw-w64 and runs its tests under Wine, beside
# a Linux process that serves the fake HTTPS servers the WinHTTP tests talk to.
#   tools/test-win32.sh [BUILD_DIR]      (default: build/win32)
# VORLINK_WIN32_TESTS=REGEX runs only the tests whose names match.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/win32}
# The machine is shared: at most four compilers and four test programs at once.
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null || ! command -v Xvfb >/dev/null ||
  ! command -v unzip >/dev/null || ! command -v curl >/dev/null || ! command -v ss >/dev/null; then
  tools/install-deps.sh
fi
# Wine and every Windows test program share one virtual X screen of their own,
# for the tests that open windows or read the screen.
if [ -z "${VORLINK_WIN32_SCREEN:-}" ]; then
  VORLINK_WIN32_SCREEN=1 exec tools/with-xvfb.sh "$root/tools/test-win32.sh" "$@"
fi

echo "== Windows build (mingw-w64) =="
# The package ships the tests' stand-in WebView2 loader (built first, below).
standin_loader="$root/$build/tests/app/WebView2Loader.dll"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLINK_BUILD_BENCH=OFF -DVORLINK_WEBVIEW2_LOADER="$standin_loader" >/dev/null
# A fresh Wine prefix inside the build, made once before anything runs in it.
export WINEPREFIX="$root/$build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko prompts, and no debugger waiting on a crashed test program.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
fi
wineserver_bin=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
fakes_dir="$build/fakes-server"
fakes_pid=
package_pid=
cleanup() {
  [ -n "$package_pid" ] && forget_client_install
  [ -n "$fakes_pid" ] && kill "$fakes_pid" 2>/dev/null && wait "$fakes_pid" 2>/dev/null
  "$wineserver_bin" -k 2>/dev/null || true
}
trap cleanup EXIT

cmake --build "$build" -j"$jobs" --target standin_webview2_loader
cmake --build "$build" -j"$jobs"

echo "== the zip a user downloads =="
cmake --build "$build" --target package >/dev/null
zip_file="$build/package/VorlinkTolvyHelper-1.0.1-win64.zip"
[ -f "$zip_file" ] || { echo "the package target made no $zip_file" >&2; exit 1; }
package_dir="$build/package-run"
rm -rf "$package_dir"
mkdir -p "$package_dir"
unzip -q "$zip_file" -d "$package_dir"
program_dir="$package_dir/VorlinkTolvyHelper-1.0.1-win64"
for file in VorlinkTolvyHelper.exe WebView2Loader.dll config.json data/augments.json data/stats.json; do
  [ -f "$program_dir/$file" ] || { echo "the package lacks $file" >&2; exit 1; }
done
if find "$program_dir" -name '*.debug' | grep -q .; then
  echo "the package holds a symbols file" >&2
  exit 1
fi
exe_size=$(stat -c %s "$program_dir/VorlinkTolvyHelper.exe")
exe_limit=$((10 * 1024 * 1024))
if [ "$exe_size" -ge "$exe_limit" ]; then
  echo "the packaged executable is $exe_size bytes, not under $exe_limit" >&2
  exit 1
fi
sections=$(x86_64-w64-mingw32-objdump -h "$program_dir/VorlinkTolvyHelper.exe")
if grep -q ' \.debug_' <<<"$sections" || ! grep -q ' \.gnu_debuglink' <<<"$sections"; then
  echo "the packaged executable is not stripped with a link to its symbols" >&2
  exit 1
fi
echo "VorlinkTolvyHelper.exe: $exe_size bytes, stripped; loader, config.json and data/ beside it"

echo "== fake HTTPS servers for the Windows tests =="
cmake -S tests/fakes/win32_fake_server -B "$fakes_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$fakes_dir" -j"$jobs"
fakes_env="$root/$build/fakes.env"
rm -f "$fakes_env"
"$fakes_dir/win32_fake_server" "$fakes_env" &
fakes_pid=$!
for _ in $(seq 100); do
  [ -f "$fakes_env" ] && break
  kill -0 "$fakes_pid" 2>/dev/null || { echo "the fake servers did not start" >&2; exit 1; }
  sleep 0.1
done
[ -f "$fakes_env" ] || { echo "the fake servers did not report their ports" >&2; exit 1; }
export VORLINK_WIN32_FAKES="$fakes_env"

# Tests of the portable modules that still assume Linux, each with its reason;
# an entry goes when its test is made portable or renamed *_linux_test.cpp.
linux_assumptions=(
  '^Pages\.'                                                        # drives the build machine's Chromium
)
excluded=$(IFS='|'; echo "${linux_assumptions[*]}")

# One persistent server for all the test processes, started after wineboot's
# has gone. Wine's own services start with the first program of a server and
# keep that program's output open: start them here, on nothing, so that ctest
# reading a test program's output is not kept waiting.
"$wineserver_bin" -k 2>/dev/null || true
"$wineserver_bin" -w 2>/dev/null || true
"$wineserver_bin" -p
timeout 120 wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
echo "== Windows tests under Wine (left out by name: ${linux_assumptions[*]}) =="
# Wine's one server process serves every test program's sockets and threads;
# under a loaded machine a loopback exchange there can stall for seconds, so a
# test that fails is run again (up to three times) before the run fails.
selected=()
[ -n "${VORLINK_WIN32_TESTS:-}" ] && selected=(-R "$VORLINK_WIN32_TESTS")
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 120 --repeat until-pass:3 -E "$excluded" "${selected[@]}"

# The unpacked program as a user starts it, on a machine where the game client
# is installed (its install path in the registry, its lockfile there) and the
# WebView2 runtime works (the stand-in's mode): it must find the client and
# serve its status page.
client_key='HKCU\Software\Tencent\LOL'
forget_client_install() { timeout 60 wine reg delete "$client_key" /f </dev/null >/dev/null 2>&1 || true; }
status_port=17320
echo "== the packaged program under Wine =="
for _ in $(seq 120); do
  ss -Hltn "sport = :$status_port" | grep -q . || break
  sleep 1
done
if ss -Hltn "sport = :$status_port" | grep -q .; then
  echo "port $status_port is taken by another program: the packaged program cannot serve its pages" >&2
  exit 1
fi
client_dir=$(sed -n 's/^CLIENT_LOCKFILE_DIR=//p' "$fakes_env")
timeout 60 wine reg add "$client_key" /v InstallPath /t REG_SZ /d "$(winepath -w "$client_dir")" /f </dev/null >/dev/null 2>&1
(cd "$program_dir" && VORLINK_STANDIN_WEBVIEW2=works exec wine ./VorlinkTolvyHelper.exe </dev/null >/dev/null 2>&1) &
package_pid=$!
status=
for _ in $(seq 90); do
  status=$(curl -s --max-time 2 "http://127.0.0.1:$status_port/api/status" || true)
  grep -q '已检测到客户端' <<<"$status" && break
  sleep 1
done
timeout 60 wine taskkill /f /im VorlinkTolvyHelper.exe </dev/null >/dev/null 2>&1 || true
wait "$package_pid" 2>/dev/null || true
forget_client_install
package_pid=
if ! grep -q '已检测到客户端' <<<"$status"; then
  echo "the packaged program did not report the client on /api/status; it answered: ${status:-nothing}" >&2
  [ -f "$program_dir/helper.log" ] && cat "$program_dir/helper.log" >&2
  exit 1
fi
echo "the packaged program found the client and answered /api/status"
