#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building and testing; a benchmark installs what
# only it needs. Safe to run again: it only calls apt-get when a package is missing.
set -euo pipefail

packages=(
  cmake make g++ python3 googletest zlib1g-dev         # native build and unit tests
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64 libz-mingw-w64-dev   # Windows builds
  wine wine64 fonts-wine xvfb xauth                     # running the Windows build
  fonts-droid-fallback                                  # Japanese letters for the tests of names
  imagemagick                                           # screenshots to PNG
  locales                                               # a Czech locale for Wine (below)
  procps                                                # pgrep: the Wine session finds its processes
  libarchive-tools                                      # bsdtar: archives as Windows' tar.exe makes them
  zstd                                                  # the kit builder's compressor
  osslsigncode openssl                                  # the kit builder's signing, its tests' certificates
)

"$(dirname "$0")/install-packages.sh" "${packages[@]}"
# zstd's library, whose decoder the unpacker links, from Debian's source package (the build fetches
# it too when it is missing).
"$(dirname "$0")/fetch-zstd.sh" >/dev/null

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# The tests run Wine as a Czech Windows (code page 1250), the program's own audience.
if ! locale -a 2>/dev/null | grep -qi '^cs_CZ\.utf-\?8$'; then
  echo "setup: generating the cs_CZ.UTF-8 locale"
  "${sudo_cmd[@]}" sed -i 's/^# *\(cs_CZ.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^cs_CZ.UTF-8 UTF-8' /etc/locale.gen || echo 'cs_CZ.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
