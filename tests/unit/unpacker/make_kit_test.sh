#!/usr/bin/env bash
# The kit builder refuses a product the unpacker would not install whole, before writing anything,
# and lists every offending path; a product it accepts may live in a folder whose name starts with "-".
#   make_kit_test.sh <kit_check>
set -euo pipefail
kit_check=$(realpath "$1")
root=$(cd "$(dirname "$0")/../../.." && pwd)
make_kit=$root/scripts/make-kit.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'exe' >"$work/setup.exe"
printf 'dat' >"$work/setup.dat"
export SETUP_EXE=$work/setup.exe SETUP_DAT=$work/setup.dat KIT_CHECK=$kit_check

failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Each row: a name, the commands that make the product in the current folder, and the paths the
# refusal must list (one a line, in byte order). Every product also holds a file that would install.
cases=(
  "hard link|touch a.txt && ln a.txt b.txt|a.txt
b.txt"
  "symbolic link|mkdir docs && ln -s ../ok.txt docs/link|docs/link"
  "device names|touch aux.h con.txt COM¹.log|COM¹.log
aux.h
con.txt"
  "trailing dot and blanks|touch Readme. ' a b '| a b 
Readme."
  "stream or drive|touch a:b|a:b"
  "wildcard|mkdir sub && touch 'sub/x?y'|sub/x?y"
  "not UTF-8|touch \$'latin2-\\xe8'|latin2-\\xE8"
  "names equal but for case|mkdir Docs docs && touch README.txt readme.txt ČTĚTE.txt čtěte.txt|Docs
README.txt
docs
readme.txt
ČTĚTE.txt
čtěte.txt"
  "a fifo|mkfifo pipe|pipe"
  "the unpacker's working folder at the top|mkdir -p '~ROZBALOVANI.TMP' sub/~rozbalovani.tmp|~ROZBALOVANI.TMP"
)
for row in "${cases[@]}"; do
  IFS='|' read -r what make listed <<<"$row"
  listed=$(cut -d'|' -f3- <<<"$row")
  product=$work/product
  rm -rf "$product" "$work/kit"
  mkdir "$product"
  (cd "$product" && touch ok.txt && eval "$make")
  status=0
  output=$(bash "$make_kit" "$product" "$work/kit" 2>&1) || status=$?
  [ "$status" -eq 1 ] || fail "$what: exit status $status, not 1"
  [ ! -e "$work/kit" ] || fail "$what: the kit folder was made"
  got=$(sed -n 's/^  \(.*\): [^:]*$/\1/p' <<<"$output")
  [ "$got" = "$listed" ] || fail "$what: listed
$got
instead of
$listed"
done

# Accepted: a product folder and a kit folder whose names start with "-", from inside their parent.
mkdir -p "$work/-product/docs"
printf 'Melovar' >"$work/-product/docs/čtěte mě.txt"
# zstd by default, gzip when asked.
for compression in --zstd:'' -z:--gzip; do
  (cd "$work" && rm -rf -- -kit && bash "$make_kit" ${compression#*:} -product -kit >/dev/null) ||
    fail "a product in -product was refused"
  names=$(tar "${compression%%:*}" -tf "$work/-kit/data.dat" 2>/dev/null | sort | tr '\n' ' ')
  [ "$names" = "./ ./docs/ ./docs/čtěte mě.txt " ] || fail "-product, $compression: the archive holds: $names"
  [ "$(cat "$work/-kit/setup.dat")" = dat ] || fail "-product: setup.dat not copied"
done

# Without KIT_CHECK, the kit builder takes its checker from the native tree, through CMake's target
# kit_check (the one this test was given), and refuses and accepts as above.
mkdir -p "$work/bin"
real_cmake=$(command -v cmake)
printf '#!/bin/sh\necho "$*" >>"%s"\nexec "%s" "$@"\n' "$work/cmake.log" "$real_cmake" >"$work/bin/cmake"
chmod +x "$work/bin/cmake"
rm -rf "$work/product" "$work/kit"
mkdir -p "$work/product"
touch "$work/product/ok.txt" "$work/product/aux.h"
status=0
output=$(env -u KIT_CHECK PATH="$work/bin:$PATH" bash "$make_kit" "$work/product" "$work/kit" 2>&1) || status=$?
[ "$status" -eq 1 ] && grep -q '^  aux\.h: ' <<<"$output" || fail "through CMake: aux.h not refused ($status): $output"
grep -q -- "--build $root/build/native --target kit_check" "$work/cmake.log" 2>/dev/null ||
  fail "through CMake: the checker was not built as the native tree's target: $(cat "$work/cmake.log" 2>/dev/null)"
[ "$root/build/native/tools/kit_check" -ef "$kit_check" ] || fail "through CMake: $kit_check is not build/native's"
rm "$work/product/aux.h"
env -u KIT_CHECK PATH="$work/bin:$PATH" bash "$make_kit" "$work/product" "$work/kit" >/dev/null 2>&1 ||
  fail "through CMake: a sound product was refused"
[ -f "$work/kit/data.dat" ] || fail "through CMake: no data.dat"

[ "$failed" -eq 0 ] && echo "make-kit: every refused product refused, the accepted one accepted"
exit "$failed"
