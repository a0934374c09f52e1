#!/usr/bin/env bash
# Brings zstd's reference library (its sources; the build takes the decoder alone into setup.dat)
# into build/third_party, from Debian's source package of it, pinned by version and by the sha256 of
# its upstream tarball:
#   scripts/fetch-zstd.sh            prints the folder that holds the unpacked sources
# Nothing happens when the sources are there already. apt fetches the package with an index of its
# own in build/third_party/apt (the system's apt set-up is left as it is) and checks it against the
# archive's signed index; the tarball is then checked against the sum below before it is unpacked.
set -euo pipefail
root=$(cd -- "$(dirname -- "$0")/.." && pwd)

package=libzstd version=1.5.4+dfsg2-5
tarball=libzstd_1.5.4+dfsg2.orig.tar.xz
sha256=8cf4bbb65e77ec348d052c8d6230eba66d435bddf64c8b5be2fcb16880c19953
top=zstd-1.5.4  # the folder the tarball holds
mirror=${SETUP_DEBIAN_MIRROR:-http://deb.debian.org/debian}

third=$root/build/third_party
dest=$third/$top
if [ -f "$dest/.complete" ]; then
  echo "$dest"
  exit 0
fi

mkdir -p -- "$third"
# Two builds configuring at once fetch once.
exec 9>"$third/.zstd.lock"
flock 9
if [ -f "$dest/.complete" ]; then
  echo "$dest"
  exit 0
fi

apt_dir=$third/apt
download=$third/download
mkdir -p -- "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$download"
if [ ! -f "$download/$tarball" ] || ! echo "$sha256  $download/$tarball" | sha256sum -c --status; then
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm main" \
    >"$apt_dir/sources.list"
  apt_options=(-q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1
    -o APT::Sandbox::User="$(id -un)")
  echo "fetch-zstd: fetching the source package $package $version" >&2
  apt-get "${apt_options[@]}" update >"$apt_dir/update.log" 2>&1 \
    || { cat "$apt_dir/update.log" >&2; echo "fetch-zstd: cannot read Debian's source index" >&2; exit 1; }
  (cd -- "$download" && apt-get "${apt_options[@]}" source --download-only "$package=$version") \
    >"$apt_dir/source.log" 2>&1 \
    || { cat "$apt_dir/source.log" >&2; echo "fetch-zstd: cannot fetch $package $version" >&2; exit 1; }
fi
echo "$sha256  $download/$tarball" | sha256sum -c --status \
  || { echo "fetch-zstd: $tarball does not match its pinned sha256" >&2; exit 1; }

rm -rf -- "$dest" "$dest.part"
mkdir -p -- "$dest.part"
tar -xJf "$download/$tarball" -C "$dest.part" --strip-components=1 "$top/lib" "$top/LICENSE"
touch -- "$dest.part/.complete"
mv -- "$dest.part" "$dest"
echo "$dest"
