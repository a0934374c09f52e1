#!/usr/bin/env bash
# Checks the resources of a built setup.exe: the window layout TFORM1 with its picture, the icon
# group MAINICON in Czech holding one 32 x 32 24-bit image, and the manifest asking for
# administrator rights and DPI awareness.
set -euo pipefail
exe=${1:?usage: resource_check.sh setup.exe}
rc=$(i686-w64-mingw32-windres -i "$exe" -O rc)

fail=0
check() { # description pattern
  if grep -Pzq "$2" <<<"$rc"; then echo "ok: $1"; else echo "FAILED: $1" >&2; fail=1; fi
}
check "layout TFORM1 as RCDATA, carrying its picture" '"TFORM1" RCDATA\s+BEGIN[^}]*Picture = TBitmap \{\\n"\s+"  424D'
check "MAINICON in Czech (1029)" 'Name: "MAINICON"\.\s+\*/\s+LANGUAGE 5, 1\s'
check "MAINICON: one 32 x 32 image, 24 bits" '"MAINICON" 14[^\n]*\n\s*BEGIN\s+0, 1, 1,[^\n]*\n[^\n]*\n\s*"\\040\\040\\000\\000", 1, 24,'
check "manifest: requireAdministrator" 'requestedExecutionLevel level=""requireAdministrator""'
check "manifest: DPI aware" '<dpiAware[^>]*>true'
exit "$fail"
