#!/usr/bin/env bash
# Runs a Windows program with the 64-bit Wine loader: CTest's emulator for the e2e tests.
# Inside a with-wine.sh session it uses that session; outside one it makes a session of its own.
# A test that ctest gave a slot of the "sessions" resource (the VM's two sessions, see
# tests/pe32-vm/job.sh) runs in the session of that slot, as that session described itself in
# $WITH_WINE_SESSIONS/<id>.env.
set -euo pipefail
slot=${CTEST_RESOURCE_GROUP_0_SESSIONS:-}
if [ -n "$slot" ] && [ -n "${WITH_WINE_SESSIONS:-}" ]; then
  id=${slot#id:}
  id=${id%%,*}
  # shellcheck source=/dev/null
  . "$WITH_WINE_SESSIONS/$id.env" || { echo "wine-run: no Wine session '$id' in $WITH_WINE_SESSIONS" >&2; exit 1; }
fi
if [ -z "${WITH_WINE_SESSION:-}" ]; then
  exec "$(dirname "$0")/with-wine.sh" "$0" "$@"
fi
exec "${WINE64:-/usr/lib/wine/wine64}" "$@"
