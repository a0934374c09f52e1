#!/usr/bin/env bash
# Runs a Windows program with the 64-bit Wine loader: CTest's emulator for the e2e tests.
# Inside a with-wine.sh session it uses that session; outside one it makes a session of its own.
set -euo pipefail
if [ -z "${WITH_WINE_SESSION:-}" ]; then
  exec "$(dirname "$0")/with-wine.sh" "$0" "$@"
fi
exec "${WINE64:-/usr/lib/wine/wine64}" "$@"
