#!/usr/bin/env python3
"""Counts what is opened and read in folders while it runs (Linux inotify), for bench/chooser.sh.

usage: folder_access.py OUT FOLDER...
Writes OUT.ready once the folders are watched; on SIGTERM writes OUT, one line per folder:
    FOLDER OPENS READS
(opens and reads of the folder itself and of the files in it).
"""
import ctypes
import os
import select
import signal
import struct
import sys

IN_ACCESS, IN_OPEN = 0x1, 0x20


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out, folders = sys.argv[1], sys.argv[2:]
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    fd = libc.inotify_init1(os.O_NONBLOCK)
    if fd < 0:
        sys.exit("folder_access: no inotify")
    watches = {}
    for folder in folders:
        wd = libc.inotify_add_watch(fd, folder.encode(), IN_ACCESS | IN_OPEN)
        if wd < 0:
            sys.exit(f"folder_access: cannot watch {folder}")
        watches[wd] = folder
    counts = {folder: [0, 0] for folder in folders}
    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    open(out + ".ready", "w").close()
    while True:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if not ready:
            if stopping:
                break
            continue
        data = os.read(fd, 65536)
        at = 0
        while at < len(data):
            wd, mask, _, length = struct.unpack_from("iIII", data, at)
            counts[watches[wd]][0 if mask & IN_OPEN else 1] += 1
            at += 16 + length
    with open(out, "w") as f:
        for folder in folders:
            f.write(f"{folder} {counts[folder][0]} {counts[folder][1]}\n")


if __name__ == "__main__":
    main()
