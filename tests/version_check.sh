#!/usr/bin/env bash
# Checks that a built program carries a version resource that names it, in Czech, with the product
# version of setup.exe's manifest:
#   tests/version_check.sh <setup.manifest> <program> <name it ships as>
# FILEVERSION and PRODUCTVERSION, the FileVersion and ProductVersion strings all equal the
# manifest's version; FileDescription and ProductName are not empty; OriginalFilename is the name.
set -euo pipefail
manifest=${1:?usage: version_check.sh setup.manifest program shipped-name} program=${2:?} shipped=${3:?}
version=$(grep -Pom1 '<assemblyIdentity[^>]* version="\K[0-9]+(\.[0-9]+){3}(?=")' "$manifest") ||
  { echo "FAILED: no version in $manifest" >&2; exit 1; }
rc=$(i686-w64-mingw32-windres -i "$program" -O rc)
# The resource alone, from its type's comment to its END at the line's start.
info=$(sed -n '/^\/\* Type: version/,/^END/p' <<<"$rc")

fail=0
check() { # description test...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; fail=1; fi
}
has() { grep -Pzq "$1" <<<"$info"; }
# A string value as windres writes it back: "text", or L"text" where it is not ASCII.
value() { sed -n "s/^ *VALUE \"$1\", L\?\"\(.*\)\"\$/\1/p" <<<"$info"; }

echo "$program: version $version of $manifest"
# windres writes a LANGUAGE line only where the language changes: the last one before the resource.
language=$(awk '/^LANGUAGE / { language = $2 $3 } / VERSIONINFO$/ { print language; exit }' <<<"$rc")
check "a version resource in Czech (LANGUAGE $language)" test "$language" = "5,1"
check "only one" test "$(grep -c '^/\* Type: version' <<<"$rc")" -eq 1
check "FILEVERSION $version" has "\n FILEVERSION ${version//./, }\n"
check "PRODUCTVERSION $version" has "\n PRODUCTVERSION ${version//./, }\n"
check "strings in Czech, Unicode (040504B0)" has 'BLOCK "040504B0"'
check "translation Czech, Unicode" has 'VALUE "Translation", 0x405, 1200'
check "FileVersion \"$(value FileVersion)\"" test "$(value FileVersion)" = "$version"
check "ProductVersion \"$(value ProductVersion)\"" test "$(value ProductVersion)" = "$version"
check "OriginalFilename \"$(value OriginalFilename)\"" test "$(value OriginalFilename)" = "$shipped"
check "FileDescription \"$(value FileDescription)\"" test -n "$(value FileDescription)"
check "ProductName \"$(value ProductName)\"" test -n "$(value ProductName)"
exit "$fail"
