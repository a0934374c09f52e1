# Drives for the chooser's end-to-end tests (chooser_test.cpp), in every session:
#   M: a fixed disk labelled "Chooser"; the tests make their folder trees on it;
#   N: a CD-ROM drive without a disc (its folder never exists);
#   R: a removable drive, whose medium the drive box must not touch;
#   W: a network drive labelled "Share" (a folder here, so the network names no share for it); the
#      drive box asks the network about it, which the planting test (dll_planting_test.cpp) needs.
chooser_drives=$WITH_WINE_DIR/chooser
mkdir -p "$chooser_drives/fixed" "$chooser_drives/removable" "$chooser_drives/network"
printf 'Chooser\n' >"$chooser_drives/fixed/.windows-label"
printf 'Share\n' >"$chooser_drives/network/.windows-label"
rm -rf "$chooser_drives/no-disc"
map_drive m "$chooser_drives/fixed" hd
map_drive n "$chooser_drives/no-disc" cdrom
map_drive r "$chooser_drives/removable" floppy
map_drive w "$chooser_drives/network" network
