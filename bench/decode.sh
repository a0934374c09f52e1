#!/usr/bin/env bash
# The unpacker's decoding alone under Wine, x86_64: each archive named is decoded by
# decode_timer.exe (the unpacker's own stream and read-ahead thread, nothing written), in turns,
# ROUNDS rounds (default 5). Prints per archive the medians of wall and CPU seconds (both threads,
# user and kernel) and the peak working set. Checks nothing.
#
#   bench/decode.sh ARCHIVE...          (after scripts/build.sh; e.g. the kits of bench/unpack.sh)
#   MODE=here                           decodes in the calling thread, without the read-ahead
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { sed -n '7p' "$0" | sed 's/^# *//' >&2; exit 2; }
rounds=${ROUNDS:-5} mode=${MODE:-ahead}
tree=build/win64
log=$(cmake --build "$tree" --target decode_timer 2>&1) || { echo "$log" >&2; exit 1; }
timer=$(realpath "$tree/bench/decode_timer.exe")
archives=()
for archive in "$@"; do archives+=("$(realpath "$archive")"); done
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
read -r load _ </proc/loadavg
echo "decode: load $load on $(nproc) CPUs" >&2

session='
set -euo pipefail
timer=$1 rounds=$2 mode=$3 results=$4; shift 4
for round in $(seq "$rounds"); do
  # Which goes first turns from round to round.
  count=$#
  for i in $(seq 0 $((count - 1))); do
    index=$(( (i + round) % count ))
    archive=${@:index+1:1}
    cat "$archive" >/dev/null
    "$WINE64" "$timer" "$("$WINE64" winepath -w "$archive" 2>/dev/null | tr -d "\r")" "$mode" \
      </dev/null >>"$results/$index" 2>&1
  done
done
'
tests/e2e/with-wine.sh bash -c "$session" session "$timer" "$rounds" "$mode" "$results" "${archives[@]}"

python3 - "$results" "${archives[@]}" <<'PY'
import os, statistics, sys
results, archives = sys.argv[1], sys.argv[2:]
for index, archive in enumerate(archives):
    rows = [line.split() for line in open(f"{results}/{index}")]
    wall, cpu, peak, tar = (statistics.median(float(r[i]) for r in rows) for i in range(4))
    print(f"{archive}: {os.path.getsize(archive) / 2**20:.1f} MB, tar {tar / 2**20:.1f} MB; median of {len(rows)}: "
          f"wall {wall:.2f} s (runs {' '.join(r[0] for r in rows)}), cpu {cpu:.2f} s "
          f"(runs {' '.join(r[1] for r in rows)}), peak working set {peak / 2**20:.1f} MB")
PY
