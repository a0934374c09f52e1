#!/bin/bash
# Runs inside the VM, started by its init from the job share (/job, see run.sh): copies the
# repository (its sources and build/win32) from the share to the VM's disk at the path it has on the
# host, so that the build's paths hold, and there
#   MODE=prepare  makes the 32-bit Wine prefix once (the image keeps it);
#   MODE=test     runs the end-to-end tests of build/win32 in a Wine session (those named in TESTS,
#                 or those CTEST_ARGS pick), and hands back ctest's output and build/win32/artifacts.
# The session is the 64-bit tests' own (tests/e2e/with-wine.sh) with 32-bit Wine. A copy, because
# Wine loads programs from a 9p share wrong: code read from it was zeros where the file has none.
set -uo pipefail
. /job/job.env

# In the test session (see MODE=test below): the tests named in TESTS, each of which must be one
# of the tree's (the list is written to /job/missing otherwise), or those CTEST_ARGS pick.
if [ "${1:-}" = --in-session ]; then
  ctest=(ctest --test-dir build/win32 -L e2e --output-on-failure)
  if ((${#TESTS[@]})); then
    # A parameterised test's name ends in its value ("  # GetParam() = ..."): not part of the list.
    suffix=' +# GetParam\(\) = .*'
    listed=$("${ctest[@]}" -N | sed -nE 's/^ *Test +#[0-9]+: //p' | sed -E "s/$suffix\$//") || exit 1
    : >/job/missing
    for name in "${TESTS[@]}"; do
      grep -qxF -- "$name" <<<"$listed" || echo "$name" >>/job/missing
    done
    if [ -s /job/missing ]; then
      echo "pe32-vm: not among the PE32's tests:" && cat /job/missing
      exit 1
    fi
    # Exact names: anchored, with ctest's regular-expression characters escaped.
    pick=$(printf '%s\n' "${TESTS[@]}" | sed 's/[][\\.*+?^$()|{}]/\\&/g' | paste -sd'|')
    CTEST_ARGS=(-R "^($pick)($suffix)?\$")
  fi
  exec "${ctest[@]}" "${CTEST_ARGS[@]}"
fi

rm -rf "$REPO"
mkdir -p /mnt/repo "$REPO"
mount -t 9p -o ro,trans=virtio,version=9p2000.L,msize=262144 repo /mnt/repo || exit 1
tar -C /mnt/repo -cf - --exclude=./.git --exclude=./build . | tar -C "$REPO" -xf - || exit 1
if [ -d /mnt/repo/build/win32 ]; then
  tar -C /mnt/repo -cf - build/win32 | tar -C "$REPO" -xf - || exit 1
fi
umount /mnt/repo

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
