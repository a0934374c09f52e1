#!/usr/bin/env bash
# Signed programs for the end-to-end tests, with two certificates made here (a publisher's and
# another's, self-signed, for code signing):
#   signed-fixture.sh <folder> <setup.exe> <recorder.exe> <setup.dat>
# It makes in <folder>: setup.exe signed by the publisher, and setup-changed.exe, the same changed
# after signing; the recording stand-in signed by the publisher (recorder-publisher.dat), by the
# other (recorder-other.dat), and by the publisher, then changed (recorder-changed.dat); and kit/,
# the sample product as make-kit.sh --sign makes a kit with the publisher's certificate.
set -euo pipefail
out=$1 setup_exe=$2 recorder=$3 setup_dat=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$out"
mkdir -p "$out"
export KIT_SIGN_PASSWORD=fixture

for who in publisher other; do
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Melovar e2e $who" \
    -addext extendedKeyUsage=codeSigning -keyout "$out/$who.key" -out "$out/$who.crt" 2>/dev/null
  openssl pkcs12 -export -inkey "$out/$who.key" -in "$out/$who.crt" -out "$out/$who.p12" \
    -passout env:KIT_SIGN_PASSWORD
done
sign() { # certificate from to
  osslsigncode sign -pkcs12 "$out/$1.p12" -readpass <(printf '%s' "$KIT_SIGN_PASSWORD") -h sha256 \
    -in "$2" -out "$3" >/dev/null
}
# One byte of the MS-DOS stub's text: covered by the signature's hash, harmless to run.
change() { # file
  local at
  at=$(grep -obUa 'This program cannot be run' "$1" | head -n1 | cut -d: -f1)
  printf 't' | dd of="$1" bs=1 seek="$at" conv=notrunc status=none
}

sign publisher "$setup_exe" "$out/setup.exe"
cp "$out/setup.exe" "$out/setup-changed.exe"
change "$out/setup-changed.exe"
sign publisher "$recorder" "$out/recorder-publisher.dat"
sign other "$recorder" "$out/recorder-other.dat"
cp "$out/recorder-publisher.dat" "$out/recorder-changed.dat"
change "$out/recorder-changed.dat"
SETUP_EXE=$setup_exe SETUP_DAT=$setup_dat bash "$root/scripts/make-kit.sh" --sign "$out/publisher.p12" \
  "$root/sample" "$out/kit" >/dev/null
