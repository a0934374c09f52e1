#!/usr/bin/env bash
# Size of the product, the stripped PE32 setup.exe, against a trivial static C++ window program
# built with the same i686 flags (bare_cpp_window: a std::wstring and a std::runtime_error, so it
# carries the C++ runtime as any C++ program does, and setup's replacement of the verbose terminate
# handler), against the same window written without the C++ library (bare_window), and against
# NSIS's x86-unicode stub (the least an NSIS installer weighs).
# Prints ratios; checks nothing.
#   bench/size.sh            (after scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
tree=build/win32

[ -f "$tree/CMakeCache.txt" ] || { echo "size: run scripts/build.sh first" >&2; exit 1; }
log=$(cmake --build "$tree" --target setup bare_window bare_cpp_window 2>&1) || { echo "$log" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
stripped_size() { # exe
  i686-w64-mingw32-strip -o "$scratch/stripped.exe" "$1"
  stat -c %s "$scratch/stripped.exe"
}
setup=$(stripped_size "$tree/setup.exe")
bare=$(stripped_size "$tree/bench/bare_window.exe")
bare_cpp=$(stripped_size "$tree/bench/bare_cpp_window.exe")

stub=/usr/share/nsis/Stubs/zlib-x86-unicode
if [ -f "$stub" ]; then
  nsis=$(stat -c %s "$stub")
else
  nsis=92672 # NSIS 3.08's zlib x86-unicode stub
  echo "size: $stub not found (package nsis); using $nsis bytes" >&2
fi

awk -v setup="$setup" -v bare="$bare" -v cpp="$bare_cpp" -v nsis="$nsis" 'BEGIN {
  printf "size: setup %d B, bare C++ window %d B (std::wstring and an exception), bare window %d B, nsis stub %d B\n",
    setup, cpp, bare, nsis
  printf "size: setup %s 190000 B (goal); setup/bare C++ %.2f, setup/bare %.2f, setup/nsis %.2f, bare C++/nsis %.2f\n",
    setup <= 190000 ? "<=" : ">", setup / cpp, setup / bare, setup / nsis, cpp / nsis
}'
