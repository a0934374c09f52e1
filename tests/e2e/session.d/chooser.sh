# Drives for the chooser's end-to-end tests (chooser_test.cpp), in every session:
#   M: a fixed disk labelled "Chooser"; the tests make their folder trees on it;
#   N: a CD-ROM drive without a disc (its folder never exists);
#   R: a removable drive, whose medium the drive box must not touch.
chooser_drives=$WITH_WINE_DIR/chooser
mkdir -p "$chooser_drives/fixed" "$chooser_drives/removable"
printf 'Chooser\n' >"$chooser_drives/fixed/.windows-label"
rm -rf "$chooser_drives/no-disc"
map_drive m "$chooser_drives/fixed" hd
map_drive n "$chooser_drives/no-disc" cdrom
map_drive r "$chooser_drives/removable" floppy
