#!/usr/bin/env python3
"""Writes the program icon MAINICON from its artwork in art/mainicon.txt.

Usage: make_icon.py OUT.ico

One image: 32 x 32, 24 bits per pixel with a 1-bit AND mask (1 = transparent). The output is the
same byte for byte on every run.
"""
import pathlib
import struct
import sys

SIZE = 32
ART = pathlib.Path(__file__).resolve().parent / "art" / "mainicon.txt"
TRANSPARENT = "."


def read_art(path):
    """Returns (palette, rows): palette maps a character to (r, g, b); rows are top to bottom."""
    palette, rows = {}, []
    for number, line in enumerate(path.read_text(encoding="ascii").splitlines(), 1):
        line = line.rstrip()
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        if len(fields) >= 2 and len(fields[0]) == 1 and fields[1].startswith("#"):
            colour = int(fields[1][1:], 16)
            palette[fields[0]] = (colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF)
        else:
            if len(line) != SIZE:
                raise ValueError(f"{path}:{number}: a row must be {SIZE} pixels, not {len(line)}")
            unknown = set(line) - set(palette) - {TRANSPARENT}
            if unknown:
                raise ValueError(f"{path}:{number}: no colour for {''.join(sorted(unknown))}")
            rows.append(line)
    if len(rows) != SIZE:
        raise ValueError(f"{path}: {len(rows)} rows, {SIZE} wanted")
    return palette, rows


def ico(palette, rows):
    colour_bits = bytearray()
    mask_bits = bytearray()
    mask_stride = (SIZE + 31) // 32 * 4
    for row in reversed(rows):  # both bitmaps bottom-up
        mask = 0
        for ch in row:
            r, g, b = palette.get(ch, (0, 0, 0))  # transparent pixels are black, so XOR leaves the screen
            colour_bits += bytes((b, g, r))
            mask = mask << 1 | (ch == TRANSPARENT)
        colour_bits += bytes(-(SIZE * 3) % 4)  # 96 bytes: already a multiple of 4
        mask_bits += mask.to_bytes(SIZE // 8, "big") + bytes(mask_stride - SIZE // 8)
    # Height doubled: the colour (XOR) bitmap and the AND mask stacked.
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 24, 0,
                       len(colour_bits) + len(mask_bits), 0, 0, 0, 0)
    image = info + bytes(colour_bits) + bytes(mask_bits)
    directory = struct.pack("<HHH", 0, 1, 1)  # reserved, type icon, one image
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUT.ico")
    palette, rows = read_art(ART)
    with open(sys.argv[1], "wb") as out:
        out.write(ico(palette, rows))


if __name__ == "__main__":
    main()
