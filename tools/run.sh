#!/usr/bin/env bash
# Sets up the machine, builds the program and starts it from build/run/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)" --target vorlink

# The run folder keeps the settings and statistics between runs; only missing
# files are filled in from the shipped samples.
run_dir=build/run
cmake -DSRC=resources/config.json -DDST="$run_dir/config.json" -P cmake/CopyIfMissing.cmake
cmake -DSRC=data -DDST="$run_dir/data" -P cmake/CopyIfMissing.cmake
cd "$run_dir"
exec ../release/src/app/vorlink
