#!/usr/bin/env bash
# Installs the sample product with the sample kit under Wine: sets up, builds, makes the kit
# (build/run/kit, from the 64-bit build, the one that runs here) and starts its setup.exe.
#   With a working $DISPLAY, setup.exe opens there: choose a folder and press Rozbal.
#   Without one, one installation runs by itself in a virtual display into a fresh temporary
#   folder; the screenshots go to build/run/ and the installed files are listed.
# Set RUN_HEADLESS=1 to get the unattended installation even with a display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh
scripts/build.sh
run=$root/build/run
kit=$run/kit
scripts/make-kit.sh sample "$kit" win64
helper=$root/build/win64/tools/driver/install_sample.exe
[ -f "$helper" ] || { echo "run: $helper was not built" >&2; exit 1; }
# The helper runs under the 64-bit loader (wine-run.sh) in the session that with-wine.sh prepares.

display_works() {
  [ -n "${DISPLAY:-}" ] && python3 - 2>/dev/null <<'EOF'
import ctypes, ctypes.util, sys
x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
sys.exit(0 if x11.XOpenDisplay(None) else 1)
EOF
}

if [ -z "${RUN_HEADLESS:-}" ] && display_works; then
  echo "run: starting setup.exe from $kit on $DISPLAY"
  tests/e2e/with-wine.sh --use-display tests/e2e/wine-run.sh "$helper" "$kit"
  exit 0
fi

echo "run: no display; installing the sample product unattended in a virtual display"
target_parent=$(mktemp -d "${TMPDIR:-/tmp}/melovar-XXXXXX")
target="$target_parent/Melovar 1.3"
rm -f "$run"/*.bmp "$run"/*.png
status=0
tests/e2e/with-wine.sh tests/e2e/wine-run.sh "$helper" "$kit" "$root/sample" "$target" "$run" || status=$?
for bmp in "$run"/*.bmp; do
  [ -e "$bmp" ] || continue
  convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
done
if ((status != 0)); then
  echo "run: the installation failed (exit status $status)" >&2
  exit "$status"
fi

echo
echo "run: installed into $target:"
(cd "$target" && find . -type f -printf '  %P  (%s bytes)\n' | LC_ALL=C sort)
if diff -r "$root/sample" "$target" >/dev/null; then
  echo "run: the installed files equal the sample product (sample/)"
else
  echo "run: the installed files differ from sample/" >&2
  exit 1
fi
echo "run: screenshots: $(cd "$run" && ls -- *.png | sed "s|^|$run/|" | tr '\n' ' ')"
