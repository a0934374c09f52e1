# How a Wine session makes its prefix: sourced by with-wine.sh with WINE64, WINESERVER and
# WINEPREFIX set. The PE32's VM image keeps a prefix made by this, so tests/pe32-vm/run.sh keys its
# image cache by this file's hash: change the prefix here and the image is made anew.

# The prefix is ready only once the marker is written: a half-made one is made again.
ready=$WINEPREFIX/.with-wine-ready
if [ ! -f "$ready" ]; then
  echo "with-wine: creating the Wine prefix $WINEPREFIX" >&2
  rm -rf "$WINEPREFIX"
  "$WINE64" wineboot -i >/dev/null 2>&1 9>&- || true
  "$WINESERVER" -w
  [ -f "$WINEPREFIX/system.reg" ] || { echo "with-wine: wineboot made no prefix" >&2; exit 1; }
  # Without the package's bitmap fonts "MS Sans Serif" falls back to another face.
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  touch "$ready"
fi
