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

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null || ! command -v Xvfb >/dev/null; then
  tools/install-deps.sh
fi
# Wine and every Windows test program share one virtual X screen of their own,
# for the tests that open windows or read the screen.
if [ -z "${VORLINK_WIN32_SCREEN:-}" ]; then
  VORLINK_WIN32_SCREEN=1 exec tools/with-xvfb.sh "$root/tools/test-win32.sh" "$@"
fi

echo "== Windows build (mingw-w64) =="
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLINK_BUILD_BENCH=OFF >/dev/null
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
cleanup() {
  [ -n "$fakes_pid" ] && kill "$fakes_pid" 2>/dev/null && wait "$fakes_pid" 2>/dev/null
  "$wineserver_bin" -k 2>/dev/null || true
}
trap cleanup EXIT

cmake --build "$build" -j"$jobs"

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
