#!/usr/bin/env bash
# Runs a command inside a ready Wine session and cleans up after it:
#   tests/e2e/with-wine.sh [--use-display] [--drive X=PATH]... [--drive-type X=TYPE]... [--] CMD...
#
# The session: a 64-bit Wine prefix under build/wine/prefix (made once, then reused), Wine's
# virtual desktop of 1024x768 at 96 DPI, the real "MS Sans Serif" fonts, a private Xvfb display
# (or $DISPLAY with --use-display) and a persistent wineserver. CMD sees WINEPREFIX, DISPLAY,
# WINEDEBUG, WINEDLLOVERRIDES, WINE64 (the 64-bit loader) and WINESERVER. The exit status is CMD's.
# WINE64, WINESERVER, WINEARCH and WITH_WINE_DIR given from outside choose another Wine: the 32-bit
# one in the VM of tests/pe32-vm passes its loader, its server and win32.
#
# Drives: --drive d=/some/folder maps D: to that folder; --drive-type e=cdrom sets its type (a cdrom
# whose folder does not exist is a drive without a disc). Hooks in tests/e2e/session.d/*.sh are
# sourced before the wineserver starts and may call `map_drive LETTER PATH [TYPE]` themselves
# ($WITH_WINE_DIR is a place for their fixtures; a command added to `at_exit` runs when the session
# ends). Drives mapped by an earlier session and not asked
# for now are removed, so every session sees only its own.
#
# Sessions on one prefix run one at a time (a lock in build/wine).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export WITH_WINE_DIR=${WITH_WINE_DIR:-$root/build/wine}
prefix=$WITH_WINE_DIR/prefix

export WINE64=${WINE64:-/usr/lib/wine/wine64}
export WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver64}
export WINEPREFIX=$prefix WINEARCH=${WINEARCH:-win64} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A Czech Windows: code page 1250, in which "MS Sans Serif" is the Central European bitmap face.
export LC_ALL=cs_CZ.UTF-8

use_display=0
declare -A drive_path=() drive_type=()

drive_letter() { local letter=${1,,}; echo "${letter%:}"; }
map_drive() { # LETTER PATH [TYPE]
  drive_path[$(drive_letter "$1")]=$2
  [ -z "${3:-}" ] || drive_type[$(drive_letter "$1")]=$3
}

usage() { sed -n '2,3p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while (($#)); do
  case $1 in
    --use-display) use_display=1; shift ;;
    --drive) [ $# -ge 2 ] && [[ $2 == ?=* ]] || usage; map_drive "${2%%=*}" "${2#*=}"; shift 2 ;;
    --drive-type) [ $# -ge 2 ] && [[ $2 == ?=* ]] || usage; drive_type[$(drive_letter "${2%%=*}")]=${2#*=}; shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
(($#)) || usage

# Inside a session already (CMD of a session runs something that asks for one): use that session.
[ -z "${WITH_WINE_SESSION:-}" ] || exec "$@"

mkdir -p "$WITH_WINE_DIR"
exec 9>"$WITH_WINE_DIR/lock"
if ! flock -n 9; then
  echo "with-wine: waiting for another Wine session on $prefix" >&2
  flock 9
fi

xvfb_pid= cmd_pid=
at_exit=()  # commands a hook asks to run once the session is over
cleanup() {
  [ -z "$cmd_pid" ] || kill "$cmd_pid" 2>/dev/null || true
  # Everything Wine started (the desktop, stray test programs) goes with the server.
  "$WINESERVER" -k 2>/dev/null || true
  "$WINESERVER" -w 2>/dev/null || true
  exec 8>&-
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    rm -f "$WITH_WINE_DIR/xvfb.pid"
  fi
  local command
  for command in "${at_exit[@]}"; do eval "$command" || true; done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A session killed before its trap ran may have left its server and display behind.
"$WINESERVER" -k 2>/dev/null || true
if [ -f "$WITH_WINE_DIR/xvfb.pid" ]; then
  stale=$(cat "$WITH_WINE_DIR/xvfb.pid")
  if [ -n "$stale" ] && tr '\0' ' ' <"/proc/$stale/cmdline" 2>/dev/null | grep -q "^Xvfb .*-displayfd"; then
    kill "$stale" 2>/dev/null || true
  fi
  rm -f "$WITH_WINE_DIR/xvfb.pid"
fi

if ((use_display)); then
  [ -n "${DISPLAY:-}" ] || { echo "with-wine: --use-display but DISPLAY is not set" >&2; exit 2; }
else
  displayfile=$WITH_WINE_DIR/xvfb.display
  : >"$displayfile"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" 9>&- >/dev/null 2>&1 &
  xvfb_pid=$!
  echo "$xvfb_pid" >"$WITH_WINE_DIR/xvfb.pid"
  # Seconds in an emulated VM on a loaded machine.
  for _ in $(seq 600); do
    [ -s "$displayfile" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "with-wine: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
  done
  [ -s "$displayfile" ] || { echo "with-wine: Xvfb gave no display" >&2; exit 1; }
  export DISPLAY=:$(head -n1 "$displayfile")
fi

# shellcheck source=wine-prefix.sh
. "$here/wine-prefix.sh"

for hook in "$here"/session.d/*.sh; do
  [ -e "$hook" ] || continue
  # shellcheck source=/dev/null
  . "$hook"
done

# Drive links: the ones asked for now; those of earlier sessions go.
mapped_file=$WITH_WINE_DIR/mapped-drives
declare -A gone=()
if [ -f "$mapped_file" ]; then
  while read -r letter; do
    [ -n "$letter" ] && [ -z "${drive_path[$letter]+x}" ] && gone[$letter]=1
  done <"$mapped_file"
fi
for letter in "${!gone[@]}"; do rm -f "$prefix/dosdevices/$letter:"; done
for letter in "${!drive_path[@]}"; do ln -sfn "${drive_path[$letter]}" "$prefix/dosdevices/$letter:"; done
printf '%s\n' "${!drive_path[@]}" >"$mapped_file"

# Settings every session starts from, applied in one go; Wine reads drives and the desktop setting
# when its server starts, so the server is restarted after.
regfile=$WITH_WINE_DIR/session.reg
{
  printf 'REGEDIT4\n\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\n"Desktop"="Default"\n\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n"Default"="1024x768"\n\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\n"ShowCrashDialog"=dword:00000000\n\n'
  printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:00000060\n\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n'
  for letter in "${!gone[@]}" "${!drive_path[@]}"; do
    [ -n "${drive_type[$letter]+x}" ] || printf '"%s:"=-\n' "$letter"
  done
  for letter in "${!drive_type[@]}"; do printf '"%s:"="%s"\n' "$letter" "${drive_type[$letter]}"; done
} >"$regfile"
(cd "$WITH_WINE_DIR" && "$WINE64" regedit /S session.reg >/dev/null 2>&1 9>&- </dev/null) \
  || { echo "with-wine: regedit failed" >&2; exit 1; }
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -w

"$WINESERVER" -p 9>&-
# Wine closes the desktop a moment after the last program on it has ended, and windows fail on the
# desktop made after that: a program that waits for the whole session keeps it open. It and the
# first program also start the session's services and shell, which outlive them and keep their
# output: /dev/null, never CMD's pipes (a reader of CMD's output would wait for them).
keeper=$WITH_WINE_DIR/keeper.fifo
rm -f "$keeper"
mkfifo "$keeper"
"$WINE64" cmd /c "set /p _=" <"$keeper" >/dev/null 2>&1 9>&- &
exec 8>"$keeper"
# On a slow machine (an emulated one) the first program may end before the keeper runs, and the
# desktop with it: the first program starts once the keeper runs, and a desktop that closed all
# the same is started again here, never by a program under test (whose job would hold it).
session_runs() { # PATTERN: a process of this prefix whose command line matches runs
  local pid
  for pid in $(pgrep -f "$1"); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
wait_for() { # PATTERN
  for _ in $(seq 1200); do
    session_runs "$1" && return
    sleep 0.1
  done
}
wait_for '^C:.windows.system32.cmd\.exe /c set /p _='
"$WINE64" cmd /c exit </dev/null >/dev/null 2>&1 8>&- 9>&-
if ! session_runs '^C:.windows.system32.explorer\.exe /desktop'; then
  "$WINE64" explorer /desktop=Default,1024x768 </dev/null >/dev/null 2>&1 8>&- 9>&- &
  wait_for '^C:.windows.system32.explorer\.exe /desktop'
fi

# In the background and waited for, so that a signal to this script cleans up at once.
WITH_WINE_SESSION=1 "$@" <&0 8>&- 9>&- &
cmd_pid=$!
status=0
wait "$cmd_pid" || status=$?
cmd_pid=
exit "$status"
