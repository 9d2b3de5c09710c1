#!/usr/bin/env bash
# Runs a command on a private virtual X screen, so tests that create windows,
# grab the screen or send input never see each other's windows.
set -u
size="${VORLINK_XVFB_SCREEN:-1920x1080x24}"
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
server=$!
for _ in $(seq 1 200); do
  [ -s "$number_file" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.02
done
number=$(tr -dc '0-9' <"$number_file")
rm -f "$number_file"
if [ -z "$number" ]; then
  echo "with-xvfb: the virtual X server did not start" >&2
  kill "$server" 2>/dev/null
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
