#!/usr/bin/env python3
"""Writes the setup window's background picture: a 9 x 41 BMP, white at the top to light grey.

Usage: make_gradient.py OUT.bmp

24 bits per pixel, uncompressed, no colour table, rows bottom-up, 96 DPI (3780 pixels per metre).
Every row is one colour; the output is the same byte for byte on every run.
"""
import struct
import sys

WIDTH, HEIGHT = 9, 41

# (first row, last row, colour); rows numbered from 1 at the top.
ROWS = [
    (1, 3, 0xFFFFFF),
    (4, 4, 0xFFF8FF),
    (5, 6, 0xF0F8F0),
    (7, 8, 0xF0F7F0),
    (9, 10, 0xF0F0F0),
    (11, 11, 0xEFF0EF),
    (12, 14, 0xEFEFEF),
    (15, 15, 0xEFE8EF),
    (16, 16, 0xE0E8E0),
    (17, 19, 0xE0E7E0),
    (20, 20, 0xE0E0E0),
    (21, 22, 0xDFE0DF),
    (23, 24, 0xDFDFDF),
    (25, 26, 0xDFD8DF),
    (27, 27, 0xD0D8D0),
    (28, 30, 0xD0D7D0),
    (31, 31, 0xD0D0D0),
    (32, 32, 0xCFD0CF),
    (33, 35, 0xCFCFCF),
    (36, 36, 0xCFC8CF),
    (37, 38, 0xC0C8C0),
    (39, 40, 0xC0C7C0),
    (41, 41, 0xC0C0C0),
]

PIXELS_PER_METRE = 3780  # 96 DPI


def row_colours():
    """The colour of each row, top to bottom; checks that the table covers every row once."""
    colours = []
    for first, last, colour in ROWS:
        if first != len(colours) + 1 or last < first:
            raise ValueError(f"gradient table: rows {first}-{last} do not follow row {len(colours)}")
        colours += [colour] * (last - first + 1)
    if len(colours) != HEIGHT:
        raise ValueError(f"gradient table: {len(colours)} rows, {HEIGHT} wanted")
    return colours


def bmp(colours):
    stride = (WIDTH * 3 + 3) & ~3  # rows padded to 4 bytes: 27 -> 28
    pixels = bytearray()
    for colour in reversed(colours):  # bottom-up: the bottom row is stored first
        r, g, b = colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF
        row = bytes((b, g, r)) * WIDTH  # stored blue, green, red
        pixels += row + bytes(stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, len(colours), 1, 24, 0,  # BI_RGB
                       len(pixels), PIXELS_PER_METRE, PIXELS_PER_METRE, 0, 0)
    offset = 14 + len(info)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + bytes(pixels)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_gradient.py OUT.bmp")
    with open(sys.argv[1], "wb") as out:
        out.write(bmp(row_colours()))


if __name__ == "__main__":
    main()
