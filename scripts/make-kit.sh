#!/usr/bin/env bash
# Turns a folder of product files into a kit folder:
#   scripts/make-kit.sh [--gzip] [--sign <certificate.p12> [--timestamp <url>]] <product-folder> <kit-folder> [win32|win64]
# The kit holds setup.exe (the installer), setup.dat (the reference unpacker) and data.dat (the
# product as a tar compressed with zstd at level 19 with a window of up to 128 MiB, --long=27, the
# largest the unpacker takes; --gzip: gzip -9, larger and slower to unpack, as kits were made
# before). win32, the product build, is the default; win64 is the build that runs under Wine here.
# Missing builds are made first (scripts/build.sh). The archive is reproducible: the same product
# files give the same data.dat.
# --sign signs setup.exe and setup.dat in the kit with Authenticode (SHA-256) by osslsigncode, with
# the certificate and key of a PKCS#12 file; its password comes from KIT_SIGN_PASSWORD or is asked
# for on the terminal, never from the command line, and reaches osslsigncode through a pipe.
# --timestamp adds a time stamp from that RFC 3161 server (the signature then outlives the
# certificate); a server that does not answer fails the kit.
# A product the unpacker would not install whole (links, names Windows cannot hold or that differ
# only in letter case) is refused before anything is written, with every such path listed. The
# check, tools/kit_check.cpp, applies the unpacker's own name rules (src/unpackcore); it is the
# native tree's target kit_check (build/native/tools/kit_check), which is configured and built here
# through CMake when missing or older than its sources.
# SETUP_EXE and SETUP_DAT, when set, name the two programs to copy instead (the build uses this);
# KIT_CHECK the checker.
set -euo pipefail
root=$(cd -- "$(dirname -- "$0")/.." && pwd)

usage() { sed -n '3p' "$0" | sed 's/^# *//' >&2; exit 2; }
compression=zstd certificate= timestamp=
while [ $# -gt 0 ]; do
  case $1 in
    --gzip) compression=gzip; shift ;;
    --sign) [ $# -ge 2 ] || usage; certificate=$2; shift 2 ;;
    --timestamp) [ $# -ge 2 ] || usage; timestamp=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ -z "$timestamp" ] || [ -n "$certificate" ] || usage
[ $# -ge 2 ] && [ $# -le 3 ] || usage
product=$1 kit=$2 tree=${3:-win32}
case $tree in win32|win64) ;; *) usage ;; esac
[ -d "$product" ] || { echo "make-kit: no product folder: $product" >&2; exit 1; }
product=$(realpath -- "$product")
if [ -n "$certificate" ]; then
  [ -f "$certificate" ] || { echo "make-kit: no certificate file: $certificate" >&2; exit 1; }
  command -v osslsigncode >/dev/null || { echo "make-kit: osslsigncode is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  if [ -n "${KIT_SIGN_PASSWORD+set}" ]; then
    password=$KIT_SIGN_PASSWORD
  elif { exec 7<>/dev/tty; } 2>/dev/null; then
    printf 'Password of %s: ' "$certificate" >&7
    IFS= read -r -s password <&7 || password=
    printf '\n' >&7
    exec 7>&-
  else
    echo "make-kit: --sign needs the certificate's password: set KIT_SIGN_PASSWORD or run on a terminal" >&2
    exit 1
  fi
fi

checker=${KIT_CHECK:-}
if [ -z "$checker" ]; then
  native=$root/build/native
  checker=$native/tools/kit_check
  mkdir -p -- "$native"
  # Two kits made at once (the two Windows trees' sample kits) build it once, one after the other.
  exec 8>"$native/.kit_check.lock"
  flock 8
  [ -f "$native/CMakeCache.txt" ] || cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
  log=$(cmake --build "$native" --target kit_check 2>&1) || { echo "$log" >&2; echo "make-kit: cannot build $checker" >&2; exit 1; }
  exec 8>&-
fi
status=0
refused=$("$checker" "$product") || status=$?
if [ "$status" -eq 1 ]; then
  echo "make-kit: the unpacker would not install these paths of $product:" >&2
  sed 's/^/  /' <<<"$refused" >&2
  exit 1
fi
[ "$status" -eq 0 ] || { echo "make-kit: cannot check $product" >&2; exit 1; }

setup_exe=${SETUP_EXE:-$root/build/$tree/setup.exe}
setup_dat=${SETUP_DAT:-$root/build/$tree/src/unpacker/setup.dat}
if [ ! -f "$setup_exe" ] || [ ! -f "$setup_dat" ]; then
  [ -z "${SETUP_EXE:-}${SETUP_DAT:-}" ] || { echo "make-kit: missing $setup_exe or $setup_dat" >&2; exit 1; }
  "$root/scripts/build.sh"
fi

kit=$(realpath -m -- "$kit")
case $kit/ in
  "$product"/*) echo "make-kit: the kit folder may not lie in the product folder" >&2; exit 1 ;;
esac
mkdir -p -- "$kit"

# Signed into the kit under other names first: a kit whose signing failed holds no programs.
sign() { # from to
  local options=(-pkcs12 "$certificate" -h sha256 -in "$1" -out "$2")
  [ -z "$timestamp" ] || options+=(-ts "$timestamp")
  # The password through a pipe that printf, a shell builtin, fills: no process shows it.
  osslsigncode sign "${options[@]}" -readpass <(printf '%s' "$password") >/dev/null
}
if [ -n "$certificate" ]; then
  rm -f -- "$kit/setup.exe" "$kit/setup.dat"
  for program in setup.exe:"$setup_exe" setup.dat:"$setup_dat"; do
    name=${program%%:*}
    rm -f -- "$kit/$name.part"
    if ! log=$(sign "${program#*:}" "$kit/$name.part" 2>&1); then
      rm -f -- "$kit/setup.exe.part" "$kit/setup.dat.part"
      echo "$log" >&2
      echo "make-kit: cannot sign $name with $certificate" >&2
      exit 1
    fi
  done
  mv -- "$kit/setup.exe.part" "$kit/setup.exe"
  mv -- "$kit/setup.dat.part" "$kit/setup.dat"
else
  cp -- "$setup_exe" "$kit/setup.exe"
  cp -- "$setup_dat" "$kit/setup.dat"
fi
# Names sorted bytewise, owner, times and permissions fixed, no name or time in the gzip header.
# The GNU format keeps names of any length.
archive() {
  (cd -- "$product" && LC_ALL=C tar --format=gnu --sort=name --mtime=@0 --owner=0 --group=0 \
    --numeric-owner --mode='a+rX,u+w,go-w' -cf - .)
}
if [ "$compression" = gzip ]; then
  archive | gzip -9 -n >"$kit/data.dat.part"
else
  command -v zstd >/dev/null || { echo "make-kit: zstd is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  # The tar is made twice, first to learn its size: zstd then states it in the frame, fits its window
  # to a product smaller than 128 MiB (the unpacker takes only that much memory) and fails should
  # the product change in between. The content checksum (zstd's default) is what the unpacker checks.
  size=$(archive | wc -c)
  archive | zstd -q -19 --long=27 --check --stream-size="$size" -o "$kit/data.dat.part" -f
fi
mv -- "$kit/data.dat.part" "$kit/data.dat"
echo "make-kit: $kit: setup.exe, setup.dat${certificate:+ (signed)}, data.dat ($(stat -c %s "$kit/data.dat") bytes)"
