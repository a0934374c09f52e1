#!/usr/bin/env bash
# Checks the resources of a built program of the product:
#   tests/resource_check.sh <setup.manifest> <program> <execution level> [<layout>]
# - the icon group MAINICON in Czech holding one 32 x 32 24-bit image (setup.exe's);
# - a manifest (resource 1) with the product version of setup.manifest, its one home, that asks for
#   the execution level given, Common Controls 6, every Windows setup.manifest names as supported,
#   and DPI awareness: what a program needs to look and behave native on Windows 10 and 11;
# - where a layout is named (setup.exe's TFORM1), that window layout as RCDATA with its picture.
set -euo pipefail
manifest=${1:?usage: resource_check.sh setup.manifest program level [layout]} exe=${2:?} level=${3:?} layout=${4:-}
version=$(grep -Pom1 '<assemblyIdentity[^>]* version="\K[0-9]+(\.[0-9]+){3}(?=")' "$manifest") ||
  { echo "FAILED: no version in $manifest" >&2; exit 1; }
rc=$(i686-w64-mingw32-windres -i "$exe" -O rc)
# The embedded manifest as text: windres writes it a line per string, quotes doubled; its comments
# left out, so that nothing commented out counts.
embedded=$(sed -n '/^1 24 \/\* RT_MANIFEST \*\/$/,/^END$/ { s/^  "\(.*\)"$/\1/p }' <<<"$rc" |
  sed 's/\\n$//; s/""/"/g' | perl -0pe 's/<!--.*?-->//gs')

fail=0
check() { # description pattern [text]
  if grep -Pzq "$2" <<<"${3-$rc}"; then echo "ok: $1"; else echo "FAILED: $1" >&2; fail=1; fi
}
echo "$exe:"
if [ -n "$layout" ]; then
  check "layout $layout as RCDATA, carrying its picture" "\"$layout\" RCDATA\\s+BEGIN[^}]*Picture = TBitmap \\{\\\\n\"\\s+\"  424D"
fi
# windres writes a LANGUAGE line only where the language changes: the last one before the group.
language=$(awk '/^LANGUAGE / { language = $2 $3 } /^"MAINICON" 14/ { print language; exit }' <<<"$rc")
check "MAINICON in Czech (LANGUAGE $language)" '\A5,1\n?\z' "$language"
check "MAINICON: one 32 x 32 image, 24 bits" '"MAINICON" 14[^\n]*\n\s*BEGIN\s+0, 1, 1,[^\n]*\n[^\n]*\n\s*"\\040\\040\\000\\000", 1, 24,'
check "a manifest, resource 1" '\n1 24 /\* RT_MANIFEST \*/\n'
check "manifest: version $version" "<assembly [^>]*>\\s*<assemblyIdentity [^>]*version=\"${version//./\\.}\"" "$embedded"
check "manifest: $level" "<requestedExecutionLevel level=\"$level\"" "$embedded"
check "manifest: Common Controls 6" \
  '<dependentAssembly>\s*<assemblyIdentity [^>]*name="Microsoft\.Windows\.Common-Controls" version="6\.0\.0\.0"[^>]*publicKeyToken="6595b64144ccf1df"' \
  "$embedded"
while read -r id; do
  check "manifest: supportedOS $id" "<supportedOS Id=\"\\{$id\\}\"/>" "$embedded"
done < <(grep -Po '<supportedOS Id="\{\K[0-9A-Fa-f-]+(?=\}")' "$manifest")
check "manifest: DPI aware" '<dpiAware[^>]*>true</dpiAware>' "$embedded"
exit "$fail"
