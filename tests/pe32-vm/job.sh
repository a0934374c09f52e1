#!/bin/bash
# Runs inside the VM, started by its init from the job share (/job, see run.sh): mounts the
# repository at the path it has on the host, so that the build's paths hold, and there
#   MODE=prepare  makes the 32-bit Wine prefix once (the image keeps it);
#   MODE=test     runs the end-to-end tests of build/win32 in a Wine session.
# The session is the 64-bit tests' own (tests/e2e/with-wine.sh) with 32-bit Wine.
set -uo pipefail
. /job/job.env

mkdir -p "$REPO"
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 repo "$REPO" || exit 1

export WINE64=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32 WINEARCH=win32
export WITH_WINE_DIR=/var/lib/pe32-wine SETUP_PE32_VM=1

case $MODE in
  prepare)
    "$REPO/tests/e2e/with-wine.sh" true && [ -f "$WITH_WINE_DIR/prefix/.with-wine-ready" ] \
      && touch /job/prepared
    ;;
  test)
    cd "$REPO" || exit 1
    tests/e2e/with-wine.sh ctest --test-dir build/win32 -L e2e --output-on-failure "${CTEST_ARGS[@]}" \
      >/job/ctest.log 2>&1
    ;;
esac
status=$?
umount "$REPO"
exit "$status"
