#!/usr/bin/env bash
# Regenerates src/base/unicode_tables.cpp from the machine's ICU (libicu-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -Wall -Wextra tools/gen_unicode_tables.cpp -o "$work/gen" $(pkg-config --cflags --libs icu-uc)
"$work/gen" > "$work/unicode_tables.cpp"
mv "$work/unicode_tables.cpp" src/base/unicode_tables.cpp
echo "wrote src/base/unicode_tables.cpp"
