#!/usr/bin/env bash
# Start-up time of setup.exe under Wine, all x86_64 in one session, from process start until the
# window is shown and idle, against three yardsticks:
#   bare   a bare window (bench/bare_window.cpp)
#   floor  the same window with setup's manifest (Common Controls 6) and the same five child
#          controls (bench/controls_floor.cpp): the least this window can cost
#   nsis   NSIS's standard installer with a Directory page
# Medians of RUNS interleaved runs each (default 20, at least 20), with min and max, and the ratios
# of the medians; beside them the median of the ratios of the same round, which a busy moment of
# the machine skews less. Also each program's peak working set when it is idle. Then where the
# time goes: STEP_RUNS (default 10; 0 leaves it out) traced starts of setup and of the floor, split
# into steps by bench/startup_steps.py. Prints; checks nothing.
#   bench/startup.sh            (after scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${RUNS:-20}
step_runs=${STEP_RUNS:-10}
((runs >= 20)) || { echo "startup: RUNS must be at least 20" >&2; exit 2; }
tree=build/win64

[ -f "$tree/CMakeCache.txt" ] || { echo "startup: run scripts/build.sh first" >&2; exit 1; }
# The comparison installer needs NSIS, which nothing else does: installed here, not by the set-up.
command -v makensis >/dev/null || scripts/install-packages.sh nsis
# A tree configured while makensis was missing (here or by another checkout's run since) has no
# rule for it until it is configured again.
grep -q '^MAKENSIS:FILEPATH=/' "$tree/CMakeCache.txt" || cmake "$tree" >/dev/null
log=$(cmake --build "$tree" --target setup bare_window controls_floor startup_timer nsis_installer 2>&1) ||
  { echo "$log" >&2; exit 1; }

winpath() { local p; p=$(realpath "$1"); echo "z:${p//\//\\}"; }
setup=$(winpath "$tree/setup.exe")
floor=$(winpath "$tree/bench/controls_floor.exe")
programs=(
  "setup=$setup"
  "bare=$(winpath "$tree/bench/bare_window.exe")"
  "floor=$floor"
  "nsis=$(winpath "$tree/bench/nsis_directory.exe")"
)

# Other work on the machine skews the times (they are medians, not immune): say so.
read -r load _ </proc/loadavg
awk -v load="$load" -v cpus="$(nproc)" 'BEGIN { if (load > cpus / 2)
  printf "startup: the machine is busy (load %.1f on %d CPUs); times and ratios will be noisy\n", load, cpus }' >&2

# An empty working directory: setup's folder list shows it.
rundir=$tree/bench/run
traces=$tree/bench/traces
rm -rf "$traces"
mkdir -p "$rundir" "$traces"

# Inside the session: the timed runs, then the traced starts. The relay traces only the marker
# calls (the registry names them), so the tracing itself costs little.
session='
set -euo pipefail
cd "$1"; timer=$2 runs=$3 step_runs=$4 traces=$5 setup=$6 floor=$7; shift 7
"$WINE64" "$timer" "$runs" "$@"
markers="user32.CreateWindowExW;user32.ShowWindow;user32.UpdateWindow;user32.GetMessageW;user32.MsgWaitForMultipleObjectsEx;user32.GetSystemMetrics;user32.LoadCursorW"
"$WINE64" reg add "HKCU\\Software\\Wine\\Debug" /v RelayInclude /d "$markers" /f >/dev/null 2>&1
for i in $(seq "$step_runs"); do
  for name in setup floor; do
    exe=$setup; [ $name = setup ] || exe=$floor
    WINEDEBUG=+timestamp,+loaddll,+relay timeout 2 "$WINE64" "$exe" >/dev/null 2>"$traces/$name.$i" || true
  done
done
"$WINE64" reg delete "HKCU\\Software\\Wine\\Debug" /v RelayInclude /f >/dev/null 2>&1
'
results=$(tests/e2e/with-wine.sh bash -c "$session" _ "$root/$rundir" "$(realpath "$tree/bench/startup_timer.exe")" \
  "$runs" "$step_runs" "$root/$traces" "$setup" "$floor" "${programs[@]}" 2> >(grep -v "Read access denied" >&2) |
  tr -d '\r')

echo "$results" | awk '
  $1 == "peak" { peak = peak sprintf("%s %s %.1f MB", peak == "" ? "" : ",", $2, $3); next }
  { name[NR] = $1; median[$1] = $2; printf "  %-6s median %.3f s  (min %.3f, max %.3f; %d runs)\n", $1, $2, $3, $4, NF - 4
    for (i = 5; i <= NF; i++) round[$1, i - 4] = $i; n = NF - 4 }
  function sorted_median(a, k,   i, j, t) {
    for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  function ratio(a, b,   i, r) {  # ratio of the medians, and the median of the ratios of each round
    for (i = 1; i <= n; i++) r[i] = round[a, i] / round[b, i]
    return sprintf("%s/%s %.2f (by round %.2f)", a, b, median[a] / median[b], sorted_median(r, n))
  }
  END {
    ahead = 0
    for (i = 1; i <= n; i++) if (round["setup", i] < round["nsis", i]) ahead++
    printf "startup: %s, %s; %s, %s; %s\n", ratio("setup", "bare"), ratio("setup", "floor"),
      ratio("floor", "bare"), ratio("nsis", "bare"), ratio("setup", "nsis")
    printf "startup: setup ahead of nsis in %d of %d rounds (goals: setup/bare <= 1.25, setup/floor <= 1.06)\n", ahead, n
    printf "memory: peak working set when idle (median):%s (goal: setup <= 24.0 MB)\n", peak
  }'

[ "$step_runs" -gt 0 ] || exit 0
echo "startup: where the time goes (traced starts; tracing adds a little to each step)"
args=()
for name in setup floor; do
  for trace in "$traces/$name".*; do args+=("$name=$trace"); done
done
python3 bench/startup_steps.py "${args[@]}"
