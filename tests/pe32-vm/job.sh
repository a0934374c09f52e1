#!/bin/bash
# Runs inside the VM, started by its init from the job share (/job, see run.sh): copies the
# repository (its sources and build/win32) from the share to the VM's disk at the path it has on the
# host, so that the build's paths hold, and there
#   MODE=prepare  makes the 32-bit Wine prefix once (the image keeps it);
#   MODE=test     runs the end-to-end tests of build/win32 in two Wine sessions (all, or those
#                 CTEST_ARGS pick), and hands back ctest's output and build/win32/artifacts.
# The session is the 64-bit tests' own (tests/e2e/with-wine.sh) with 32-bit Wine. A copy, because
# Wine loads programs from a 9p share wrong: code read from it was zeros where the file has none.
set -uo pipefail
. /job/job.env

# The tests run in two Wine sessions at once, one test in each (the VM has two processors; a test
# mostly waits on programs of its own session). Each session describes itself to wine-run.sh in
# $sessions/<id>.env; ctest hands every test a slot of the "sessions" resource (listed below).
sessions=/run/wine-sessions
describe_session() { # ID
  local name
  for name in WINEPREFIX DISPLAY WITH_WINE_DIR WINE64 WINESERVER WINEARCH; do
    printf 'export %s=%q\n' "$name" "${!name}"
  done >"$sessions/$1.env.part"
  echo 'export WITH_WINE_SESSION=1' >>"$sessions/$1.env.part"
  mv "$sessions/$1.env.part" "$sessions/$1.env"
}

# The second session (see MODE=test below): held open until the tests are over.
if [ "${1:-}" = --hold-session ]; then
  describe_session 2
  echo "pe32-vm: the second Wine session ready $(($(date +%s) - JOB_STARTED)) s after the job started"
  while [ ! -e "$sessions/over" ]; do sleep 1; done
  exit 0
fi

# The first session: every end-to-end test, or those CTEST_ARGS pick, in both sessions once the
# second is ready, in this one alone when it could not start.
if [ "${1:-}" = --in-session ]; then
  describe_session 1
  echo "pe32-vm: the Wine session ready $(($(date +%s) - JOB_STARTED)) s after the job started"
  # Started at the same time, it is ready a few seconds later; one that is not ready in 5 minutes
  # is not waited for.
  for _ in $(seq 300); do
    [ ! -e "$sessions/2.env" ] && [ ! -e "$sessions/2.ended" ] || break
    sleep 1
  done
  slots='{"id": "1", "slots": 1}' jobs=1
  if [ -e "$sessions/2.env" ]; then
    slots+=', {"id": "2", "slots": 1}' jobs=2
    echo "pe32-vm: two Wine sessions: two tests at a time"
  else
    echo "pe32-vm: the second Wine session did not start; one test at a time. Its log ends:"
    tail -n 15 /job/session-2.log
  fi
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"sessions": [%s]}]}\n' "$slots" >"$sessions/slots.json"
  export WITH_WINE_SESSIONS=$sessions
  exec ctest --test-dir build/win32 -L e2e --output-on-failure -j "$jobs" \
    --resource-spec-file "$sessions/slots.json" "${CTEST_ARGS[@]}"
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
    rm -rf "$sessions"
    mkdir -p "$sessions"
    # Each session on a copy of the image's prefix on a disk of its own (run.sh's scratch disks), so
    # that each has the room of a whole disk: some tests write a gigabyte or more to C:, and the
    # image's disk has about that much free. The copies are made while the other session starts; a
    # session without its disk uses the image's prefix (the first) or shares the system's disk.
    image_prefix=$WITH_WINE_DIR/prefix
    on_own_disk() { # device folder: the session's folder, mounted with a copy of the prefix
      mkdir -p "$2" && mount "$1" "$2" && cp -a "$image_prefix" "$2/prefix"
    }
    free_mb() { df -Pm "$1" | awk 'NR == 2 { print $4 }'; }
    (
      second=/var/lib/pe32-wine-2
      on_own_disk /dev/vdb "$second" \
        || { echo "pe32-vm: no scratch disk: the second session shares the system's disk" >&2; \
             rm -rf "$second/prefix"; cp -a "$image_prefix" "$second/prefix"; } \
        && echo "pe32-vm: the second session's C: has $(free_mb "$second") MB free" >&2 \
        && WITH_WINE_DIR=$second tests/e2e/with-wine.sh /bin/bash /job/job.sh --hold-session
      touch "$sessions/2.ended"
    ) >/job/session-2.log 2>&1 &
    first=/var/lib/pe32-wine-1
    if on_own_disk /dev/vdc "$first"; then
      export WITH_WINE_DIR=$first
    else
      echo "pe32-vm: no scratch disk for the first session: its tests share the system's disk"
    fi
    echo "pe32-vm: the first session's C: has $(free_mb "$WITH_WINE_DIR") MB free"
    tests/e2e/with-wine.sh /bin/bash /job/job.sh --in-session >/job/ctest.log 2>&1
    status=$?
    touch "$sessions/over"
    wait
    [ ! -d build/win32/artifacts ] || cp -r build/win32/artifacts /job/
    exit "$status"
    ;;
esac
