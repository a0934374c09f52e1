#!/usr/bin/env bash
# Builds the three trees: build/native (portable core + unit tests), build/win64 (test twin),
# build/win32 (the product). Incremental; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
configure() { # dir [cmake args...]
  local dir=$1; shift
  [ -f "build/$dir/CMakeCache.txt" ] || cmake -S . -B "build/$dir" -DCMAKE_BUILD_TYPE=MinSizeRel "$@" >/dev/null
}
configure native
configure win64 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-x86_64.cmake"
configure win32 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake"
for dir in native win64 win32; do
  # Progress lines hidden; warnings and errors shown. pipefail keeps cmake's exit status.
  cmake --build "build/$dir" -j "$jobs" 2>&1 | { grep -v -E '^\[ *[0-9]+%\]' || true; } \
    || { echo "build: $dir failed" >&2; exit 1; }
done
