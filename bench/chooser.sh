#!/usr/bin/env bash
# The target folder chooser under Wine, x86_64, in one session. Prints; checks nothing.
#
#  1. Opening a folder of 20,000 subfolders in the folder list (entries rebuilt and painted, the
#     field updated) against a plain FindFirstFileW/FindNextFileW enumeration of the same folder:
#     medians of ROUNDS rounds (default 15) and their ratio (goal <= 1.5).
#  2. Building the drive box touches no removable medium. A removable drive S: and a fixed drive T:
#     are mapped to folders watched with inotify, first while a program only asks for the drives'
#     types, then while the drive box reads its drives. Wine opens a drive's folder to tell its
#     type; any further open or read of S: would be the drive box touching the medium. T: shows
#     that a volume query (its label) is seen.
#
#   bench/chooser.sh            (after scripts/build.sh; TREE=build/other to use another tree)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${ROUNDS:-15}
tree=${TREE:-build/win64}
((rounds >= 5)) || { echo "chooser: ROUNDS must be at least 5" >&2; exit 2; }
[ -f "$tree/CMakeCache.txt" ] || { echo "chooser: run scripts/build.sh first" >&2; exit 1; }
log=$(cmake --build "$tree" --target chooser_bench 2>&1) || { echo "$log" >&2; exit 1; }
exe=$(realpath "$tree/bench/chooser_bench.exe")

work=$root/$tree/bench/chooser
# B: holds the big folder; its subfolders are made once, in mixed case with Czech letters, and the
# file system lists them in an order of its own.
big=$work/b/big
if [ "$(find "$big" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | wc -l)" != 20000 ]; then
  rm -rf "$big"
  mkdir -p "$big"
  (cd "$big" && awk 'BEGIN { for (i = 1; i <= 20000; i++) printf "%s %05d\n", (i % 2 ? "Složka" : "SLOŽKA"), i }' |
    xargs -d '\n' mkdir)
fi
mkdir -p "$work/removable" "$work/fixed"
printf 'Bench\n' >"$work/fixed/.windows-label"

results=$work/results
rm -rf "$results"
mkdir -p "$results"

# Inside the session: the timing, then the two watched runs.
session='
set -euo pipefail
exe=$1 work=$2 rounds=$3 results=$4 watcher=$5
cd "$work/b"
"$WINE64" "$exe" open "b:\\big" "$rounds" 2>/dev/null | tr -d "\r" >"$results/open"
watched() { # NAME MODE
  python3 "$watcher" "$results/$1" "$work/removable" "$work/fixed" &
  local pid=$!
  while [ ! -e "$results/$1.ready" ]; do sleep 0.05; done
  "$WINE64" "$exe" "$2" >/dev/null 2>&1
  sleep 0.5
  kill -TERM "$pid"
  wait "$pid"
}
watched types drivetypes
watched box drivebox
'
tests/e2e/with-wine.sh --drive b="$work/b" --drive s="$work/removable" --drive-type s=floppy \
  --drive t="$work/fixed" --drive-type t=hd \
  bash -c "$session" _ "$exe" "$work" "$rounds" "$results" "$root/bench/chooser/folder_access.py"

value() { awk -v key="$1" '$1 == key { print $2 }' "$results/open"; }
awk -v entries="$(value entries)" -v enumerate="$(value enumerate)" -v open="$(value open)" -v rounds="$rounds" 'BEGIN {
  printf "chooser: opening a folder of %d subfolders %.1f ms, FindFirstFileW/FindNextFileW %.1f ms (medians of %d): ratio %.2f (goal <= 1.5)\n",
    entries - 2, open, enumerate, rounds, open / enumerate
}'
counts() { awk -v folder="$2" '$1 == folder { printf "opened %d, read %d", $2, $3 }' "$results/$1"; }
echo "chooser: removable S: while the drive box was built: $(counts box "$work/removable"); drive types alone: $(counts types "$work/removable")"
echo "chooser: fixed T:     while the drive box was built: $(counts box "$work/fixed"); drive types alone: $(counts types "$work/fixed")"
