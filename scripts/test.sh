#!/usr/bin/env bash
# Runs every test: the unit tests natively, the program's end-to-end tests under Wine (the 64-bit
# build), the checks of the 32-bit product, and the end-to-end tests of the 32-bit product itself
# under 32-bit Wine in an emulated VM (tests/pe32-vm). Sets up and builds first. Exit status 0 only
# when every test passed and every part ran; a part that could not run counts as one failed test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

total=0 failed=0 broken=0
log=$(mktemp) vm_log=$(mktemp)
vm_image=
trap '[ -z "$vm_image" ] || kill "$vm_image" 2>/dev/null; rm -f "$log" "$vm_log"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The VM image for the product's own tests takes longest to make from nothing (once per machine and
# recipe): it is made while the build and the other tests run.
tests/pe32-vm/run.sh --image >"$vm_log" 2>&1 &
vm_image=$!

scripts/build.sh

# ctest's exit status judges each run; its summary ("... F tests failed out of T") gives the counts.
run_ctest() { # title command...
  local title=$1; shift
  echo "== $title"
  local status=0 fail=0 out_of=0 started=$SECONDS
  "$@" 2>&1 | tee "$log" || status=$?
  echo "-- $title: $((SECONDS - started)) s"
  read -r fail out_of < <(sed -nE 's/.*, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$log" | tail -n1) || true
  if [ "${out_of:-0}" -eq 0 ]; then
    echo "test: $title ran no test (see the messages above)" >&2
    broken=$((broken + 1)) total=$((total + 1)) failed=$((failed + 1))
    return
  fi
  total=$((total + out_of))
  failed=$((failed + fail))
  [ "$status" -eq 0 ] || broken=$((broken + 1))
}

run_ctest "unit tests (native)" ctest --test-dir build/native --output-on-failure
run_ctest "end-to-end tests (win64 under Wine)" \
  tests/e2e/with-wine.sh ctest --test-dir build/win64 --output-on-failure
run_ctest "product checks (win32)" ctest --test-dir build/win32 --output-on-failure
vm_title="end-to-end tests of the product (win32 under 32-bit Wine in a VM)"
vm_status=0
wait "$vm_image" || vm_status=$?
vm_image=
cat "$vm_log"
if [ "$vm_status" -eq 0 ]; then
  run_ctest "$vm_title" tests/pe32-vm/run.sh
else
  run_ctest "$vm_title" echo "pe32-vm: no VM image to run the tests in (see above)"
fi

echo
echo "test: $((total - failed)) passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$broken" -eq 0 ] && [ "$total" -gt 0 ]
