#!/usr/bin/env bash
# Start-up time of setup.exe against a bare window program and an NSIS installer with a Directory
# page, all x86_64 under Wine in one session: from process start until the window is shown and idle,
# median of RUNS runs each (default 20, at least 10). Prints ratios; checks nothing.
#   bench/startup.sh            (after scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${RUNS:-20}
((runs >= 10)) || { echo "startup: RUNS must be at least 10" >&2; exit 2; }
tree=build/win64

[ -f "$tree/CMakeCache.txt" ] || { echo "startup: run scripts/build.sh first" >&2; exit 1; }
# The comparison installer needs NSIS, which nothing else does: installed here, not by the set-up.
if ! command -v makensis >/dev/null; then
  echo "startup: installing nsis"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq nsis >/dev/null
  cmake "$tree" >/dev/null  # finds makensis now
fi
log=$(cmake --build "$tree" --target setup bare_window startup_timer nsis_installer 2>&1) || { echo "$log" >&2; exit 1; }

winpath() { local p; p=$(realpath "$1"); echo "z:${p//\//\\}"; }

programs=(
  "setup=$(winpath "$tree/setup.exe")"
  "bare=$(winpath "$tree/bench/bare_window.exe")"
  "nsis=$(winpath "$tree/bench/nsis_directory.exe")"
)

# Other work on the machine skews the times (they are medians, not immune): say so.
read -r load _ </proc/loadavg
awk -v load="$load" -v cpus="$(nproc)" 'BEGIN { if (load > cpus / 2)
  printf "startup: the machine is busy (load %.1f on %d CPUs); times and ratios will be noisy\n", load, cpus }' >&2

# An empty working directory: setup's folder list shows it.
rundir=$tree/bench/run
mkdir -p "$rundir"
results=$(tests/e2e/with-wine.sh bash -c 'cd "$1" && shift && "$WINE64" "$@"' _ \
  "$root/$rundir" "$(realpath "$tree/bench/startup_timer.exe")" "$runs" "${programs[@]}" | tr -d '\r')

echo "$results" | awk -v runs="$runs" '
  { median[$1] = $2; printf "  %-6s median %.3f s  (min %.3f, max %.3f; %d runs)\n", $1, $2, $3, $4, runs }
  END {
    printf "startup: setup %.2f s, bare %.2f s, nsis %.2f s; setup/bare %.2f (goal <= 1.15), nsis/bare %.2f\n",
      median["setup"], median["bare"], median["nsis"], median["setup"] / median["bare"], median["nsis"] / median["bare"]
  }'
