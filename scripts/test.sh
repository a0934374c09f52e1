#!/usr/bin/env bash
# Runs every test: the unit tests natively, the program's end-to-end tests under Wine (the 64-bit
# build), and the checks of the 32-bit product. Sets up and builds first. Exit status 0 only when
# every test passed and some ran.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh

total=0 failed=0 broken=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# ctest's exit status judges each run; its summary ("... F tests failed out of T") gives the counts.
run_ctest() { # title command...
  local title=$1; shift
  echo "== $title"
  local status=0 fail=0 out_of=0
  "$@" 2>&1 | tee "$log" || status=$?
  read -r fail out_of < <(sed -nE 's/.*, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$log" | tail -n1) || true
  total=$((total + ${out_of:-0}))
  failed=$((failed + ${fail:-0}))
  if [ "${out_of:-0}" -eq 0 ]; then
    echo "test: $title ran no test" >&2
    broken=$((broken + 1))
  elif [ "$status" -ne 0 ]; then
    broken=$((broken + 1))
  fi
}

run_ctest "unit tests (native)" ctest --test-dir build/native --output-on-failure
run_ctest "end-to-end tests (win64 under Wine)" \
  tests/e2e/with-wine.sh ctest --test-dir build/win64 --output-on-failure
run_ctest "product checks (win32)" ctest --test-dir build/win32 --output-on-failure

echo
echo "test: $((total - failed)) passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$broken" -eq 0 ] && [ "$total" -gt 0 ]
