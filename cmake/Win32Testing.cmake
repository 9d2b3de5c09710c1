# Runs the Windows test programs under Wine: writes build/wine-run.sh, which
# sets up a private Wine prefix inside the build tree on first use and then
# starts the program given, and makes it the cross-compiling emulator (so
# gtest_discover_tests and ctest go through it).
find_program(VORLINK_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
find_program(VORLINK_WINE_BOOT NAMES wineboot PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
find_program(VORLINK_WINESERVER NAMES wineserver wineserver64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(NOT VORLINK_WINE OR NOT VORLINK_WINE_BOOT OR NOT VORLINK_WINESERVER)
  message(WARNING "wine not found: the Windows tests cannot be listed or run")
  return()
endif()
set(VORLINK_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix the tests run in")
set(VORLINK_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run.sh)
file(CONFIGURE OUTPUT ${VORLINK_WINE_RUN} CONTENT [=[#!/usr/bin/env bash
# Starts a Windows program under Wine in this build's own prefix.
set -euo pipefail
export WINEPREFIX="${VORLINK_WINEPREFIX:-@VORLINK_WINEPREFIX@}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko download prompts (nothing here needs them), and no
# debugger holding a crashed test program open.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || { @VORLINK_WINE_BOOT@ -i >/dev/null 2>&1; @VORLINK_WINESERVER@ -w; }
  ) 9>"$WINEPREFIX.lock"
fi
# Wine's background services start with the first program of a server and
# keep its output open; start them here, on nothing, so that whoever reads a
# test program's output is not kept waiting.
(
  flock 9
  if @VORLINK_WINESERVER@ -p60 >/dev/null 2>&1; then
    "@VORLINK_WINE@" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
  fi
) 9>"$WINEPREFIX.lock"
exec "@VORLINK_WINE@" "$@"
]=] @ONLY)
file(CHMOD ${VORLINK_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORLINK_WINE_RUN})
