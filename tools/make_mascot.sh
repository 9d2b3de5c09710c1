#!/usr/bin/env bash
# Rebuilds resources/mascot.png and resources/mascot.bgra from tools/make_mascot.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O1 tools/make_mascot.cpp $(pkg-config --cflags --libs cairo) -o "$out/make_mascot"
"$out/make_mascot" resources
