#!/usr/bin/env bash
# Installs those of the named Debian packages that are missing; does nothing when all are there.
#   scripts/install-packages.sh [--no-install-recommends] PACKAGE...
# Used by the set-up and by the scripts that need something only they use (the VM, a benchmark).
set -euo pipefail

apt_options=()
if [ "${1:-}" = --no-install-recommends ]; then apt_options+=("$1"); shift; fi

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "installing ${missing[*]}" >&2
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${apt_options[@]}" "${missing[@]}" >/dev/null
