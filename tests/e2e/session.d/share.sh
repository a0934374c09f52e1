# A network share without a drive letter for the drive tests (drive_test.cpp): \\e2e-server\kits,
# a folder here. Wine finds \\server\share under the prefix's dosdevices/unc/server/share.
share_folder=$WITH_WINE_DIR/share
mkdir -p "$share_folder" "$WINEPREFIX/dosdevices/unc/e2e-server"
ln -sfn "$share_folder" "$WINEPREFIX/dosdevices/unc/e2e-server/kits"
