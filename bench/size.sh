#!/usr/bin/env bash
# Size of the product, the stripped PE32 setup.exe, against a trivial static C++ window program
# built with the same i686 flags, and against NSIS's x86-unicode stub (the least an NSIS installer
# weighs). Prints ratios; checks nothing.
#   bench/size.sh            (after scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
tree=build/win32

[ -f "$tree/CMakeCache.txt" ] || { echo "size: run scripts/build.sh first" >&2; exit 1; }
log=$(cmake --build "$tree" --target setup bare_window 2>&1) || { echo "$log" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
stripped_size() { # exe
  i686-w64-mingw32-strip -o "$scratch/stripped.exe" "$1"
  stat -c %s "$scratch/stripped.exe"
}
setup=$(stripped_size "$tree/setup.exe")
bare=$(stripped_size "$tree/bench/bare_window.exe")

stub=/usr/share/nsis/Stubs/zlib-x86-unicode
if [ -f "$stub" ]; then
  nsis=$(stat -c %s "$stub")
else
  nsis=92672 # NSIS 3.08's zlib x86-unicode stub
  echo "size: $stub not found (package nsis); using $nsis bytes" >&2
fi

awk -v setup="$setup" -v bare="$bare" -v nsis="$nsis" 'BEGIN {
  printf "size: setup %d B, bare %d B, nsis stub %d B; setup/bare %.2f (goal <= 1.25), setup/nsis %.2f (aim < 1)\n",
    setup, bare, nsis, setup / bare, setup / nsis
}'
