#!/bin/bash
# Runs inside the VM, started by its init from the job share (/job, see run.sh): copies the
# repository (its sources and build/win32) from the share to the VM's disk at the path it has on the
# host, so that the build's paths hold, and there
#   MODE=prepare  makes the 32-bit Wine prefix once (the image keeps it);
#   MODE=test     runs the end-to-end tests of build/win32 in a Wine session (all, or those
#                 CTEST_ARGS pick), and hands back ctest's output and build/win32/artifacts.
# The session is the 64-bit tests' own (tests/e2e/with-wine.sh) with 32-bit Wine. A copy, because
# Wine loads programs from a 9p share wrong: code read from it was zeros where the file has none.
set -uo pipefail
. /job/job.env

# In the test session (see MODE=test below): every end-to-end test, or those CTEST_ARGS pick.
if [ "${1:-}" = --in-session ]; then
  echo "pe32-vm: the Wine session ready $(($(date +%s) - JOB_STARTED)) s after the job started"
  exec ctest --test-dir build/win32 -L e2e --output-on-failure "${CTEST_ARGS[@]}"
fi

export JOB_STARTED=$(date +%s)
rm -rf "$REPO"
mkdir -p /mnt/repo "$REPO"
mount -t 9p -o ro,trans=virtio,version=9p2000.L,msize=262144 repo /mnt/repo || exit 1
tar -C /mnt/repo -cf - --exclude=./.git --exclude=./build . | tar -C "$REPO" -xf - || exit 1
if [ -d /mnt/repo/build/win32 ]; then
  tar -C /mnt/repo -cf - build/win32 | tar -C "$REPO" -xf - || exit 1
fi
umount /mnt/repo
echo "pe32-vm: the repository copied in $(($(date +%s) - JOB_STARTED)) s ($(du -sm "$REPO" | cut -f1) MB)"

export WINE64=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32 WINEARCH=win32
export WITH_WINE_DIR=/var/lib/pe32-wine SETUP_PE32_VM=1

case $MODE in
  prepare)
    "$REPO/tests/e2e/with-wine.sh" true && [ -f "$WITH_WINE_DIR/prefix/.with-wine-ready" ] \
      && touch /job/prepared
    rm -rf "$REPO"  # the image keeps the prefix, not this copy
    ;;
  test)
    cd "$REPO" || exit 1
    tests/e2e/with-wine.sh /bin/bash /job/job.sh --in-session >/job/ctest.log 2>&1
    status=$?
    [ ! -d build/win32/artifacts ] || cp -r build/win32/artifacts /job/
    exit "$status"
    ;;
esac
