#!/usr/bin/env bash
# The kit builder refuses a product the unpacker would not install whole, before writing anything,
# and lists every offending path; a product it accepts may live in a folder whose name starts with "-".
# With --sign it signs both programs (a certificate made here, a small program built here), taking
# the password from the environment, and a kit whose signing fails holds no programs.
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

# Signing. osslsigncode is watched through a stand-in on PATH that writes down its words.
password='pass phrase 1'
openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Melovar kit test" \
  -addext extendedKeyUsage=codeSigning -keyout "$work/cert.key" -out "$work/cert.crt" 2>/dev/null
KIT_SIGN_PASSWORD=$password openssl pkcs12 -export -inkey "$work/cert.key" -in "$work/cert.crt" \
  -out "$work/cert.p12" -passout env:KIT_SIGN_PASSWORD
printf 'int main(void) { return 0; }\n' | x86_64-w64-mingw32-gcc -x c - -s -o "$work/program.exe"
real_osslsigncode=$(command -v osslsigncode)
printf '#!/bin/sh\necho "$*" >>"%s"\nexec "%s" "$@"\n' "$work/osslsigncode.log" "$real_osslsigncode" >"$work/bin/osslsigncode"
chmod +x "$work/bin/osslsigncode"
rm -rf "$work/kit"
status=0
output=$(KIT_SIGN_PASSWORD=$password SETUP_EXE=$work/program.exe SETUP_DAT=$work/program.exe PATH="$work/bin:$PATH" \
  bash "$make_kit" --sign "$work/cert.p12" "$work/product" "$work/kit" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "signed: exit status $status: $output"
for program in setup.exe setup.dat; do
  verified=$(osslsigncode verify -CAfile "$work/cert.crt" -in "$work/kit/$program" 2>&1) ||
    fail "signed: $program does not verify: $verified"
  grep -q 'Message digest algorithm *: SHA256' <<<"$verified" || fail "signed: $program: not SHA-256: $verified"
  grep -q 'Subject: /CN=Melovar kit test' <<<"$verified" || fail "signed: $program: another signer: $verified"
done
[ -f "$work/kit/data.dat" ] || fail "signed: no data.dat"
[ "$(grep -c '^sign ' "$work/osslsigncode.log")" -eq 2 ] || fail "signed: osslsigncode did not sign twice"
! grep -qF "$password" "$work/osslsigncode.log" || fail "signed: the password was on osslsigncode's command line"

# Without KIT_SIGN_PASSWORD the password is asked for on the terminal (script gives the run one).
rm -rf "$work/kit"
output=$(printf '%s\n' "$password" | env -u KIT_SIGN_PASSWORD SETUP_EXE="$work/program.exe" SETUP_DAT="$work/program.exe" \
  script -qec "bash '$make_kit' --sign '$work/cert.p12' '$work/product' '$work/kit'" /dev/null 2>&1) ||
  fail "asked on the terminal: $output"
grep -q "Password of $work/cert.p12:" <<<"$output" || fail "asked on the terminal: no prompt: $output"
osslsigncode verify -CAfile "$work/cert.crt" -in "$work/kit/setup.dat" >/dev/null 2>&1 ||
  fail "asked on the terminal: setup.dat does not verify"

# Signing that fails: the kit holds no programs. Each row: a name, the password (unset: none), the
# options, the exit status, what the output says, and what osslsigncode was told, if anything.
signing_cases=(
  "a wrong password|wrong|--sign $work/cert.p12|1|Wrong password"
  "no password and no terminal|unset|--sign $work/cert.p12|1|KIT_SIGN_PASSWORD"
  "a time stamp server that does not answer|$password|--sign $work/cert.p12 --timestamp http://timestamp.invalid|1|cannot sign|-ts http://timestamp.invalid"
  "a time stamp without a signature|$password|--timestamp http://timestamp.invalid|2|make-kit.sh"
  "no certificate file|$password|--sign $work/missing.p12|1|no certificate file"
)
for row in "${signing_cases[@]}"; do
  IFS='|' read -r what pass options expected said told <<<"$row"
  rm -rf "$work/kit"
  : >"$work/osslsigncode.log"
  password_env=(KIT_SIGN_PASSWORD="$pass")
  [ "$pass" != unset ] || password_env=(-u KIT_SIGN_PASSWORD)
  status=0
  # shellcheck disable=SC2086  # the options are words
  output=$(env "${password_env[@]}" SETUP_EXE="$work/program.exe" SETUP_DAT="$work/program.exe" PATH="$work/bin:$PATH" \
    setsid -w bash "$make_kit" $options "$work/product" "$work/kit" 2>&1 </dev/null) || status=$?
  [ "$status" -eq "$expected" ] || fail "$what: exit status $status, not $expected: $output"
  grep -qF -- "$said" <<<"$output" || fail "$what: the output does not say '$said': $output"
  [ -z "$told" ] || grep -qF -- "$told" "$work/osslsigncode.log" || fail "$what: osslsigncode was not told $told"
  for program in setup.exe setup.dat setup.exe.part setup.dat.part data.dat; do
    [ ! -e "$work/kit/$program" ] || fail "$what: the kit holds $program"
  done
done

[ "$failed" -eq 0 ] && echo "make-kit: every refused product refused, the accepted one accepted, signed kits signed"
exit "$failed"
