#!/usr/bin/env bash
# What a signed setup.exe's check costs at Rozbal, under Wine, x86_64: signature_timer.exe runs the
# program's own check on the signed sample kit of the end-to-end tests (setup.exe's own signature,
# then setup.dat's through a handle that holds it), ROUNDS fresh processes (default 10). Prints the
# medians of the first check in a process (wintrust.dll and its DLLs loaded, as at Rozbal) and of
# the checks after it, in milliseconds. An unsigned setup.exe reads its own headers and checks
# nothing. Checks nothing itself.
#
#   bench/signature.sh            (after scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-10}
tree=build/win64
log=$(cmake --build "$tree" --target signature_timer e2e_tests 2>&1) || { echo "$log" >&2; exit 1; }
timer=$(realpath "$tree/bench/signature_timer.exe")
kit=$(realpath "$tree/tests/e2e/signed/kit")
read -r load _ </proc/loadavg
echo "signature: load $load on $(nproc) CPUs; setup.exe $(stat -c %s "$kit/setup.exe") B, setup.dat $(stat -c %s "$kit/setup.dat") B" >&2

session='
set -euo pipefail
timer=$1 kit=$2 rounds=$3
exe=$("$WINE64" winepath -w "$kit/setup.exe" 2>/dev/null | tr -d "\r")
dat=$("$WINE64" winepath -w "$kit/setup.dat" 2>/dev/null | tr -d "\r")
for round in $(seq "$rounds"); do "$WINE64" "$timer" "$exe" "$dat" </dev/null; done
'
tests/e2e/with-wine.sh bash -c "$session" session "$timer" "$kit" "$rounds" | python3 -c '
import statistics, sys
runs = [line.split() for line in sys.stdin if line.startswith(("same", "refused"))]
if not runs or any(r[0] != "same" for r in runs):
    sys.exit("signature: the signed kit was refused, or the timer printed nothing")
first = [float(r[2]) for r in runs]
later = [float(r[4]) for r in runs]
print(f"signature: {len(runs)} processes: first check {statistics.median(first):.1f} ms "
      f"(runs {min(first):.1f}-{max(first):.1f}), later checks {statistics.median(later):.1f} ms")
'
