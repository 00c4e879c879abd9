#!/usr/bin/env python3
"""Writes res/sonvara.ico: a white play triangle on a blue disc, as 32x32 and
16x16 images of 16 colours (4 bits per pixel, BMP-in-ICO with an AND mask),
the form every Windows version and Qt's ico reader accept."""

import struct
import sys
from pathlib import Path

ICON_SIZES_PX = (32, 16)
BITS_PER_PIXEL = 4
COLOUR_COUNT = 16
SUPERSAMPLES_PER_AXIS = 4
BITMAP_INFO_HEADER_BYTES = 40
ICON_DIR_BYTES = 6
ICON_DIR_ENTRY_BYTES = 16

# The standard 16-colour palette, as (red, green, blue).
PALETTE = (
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
)
NAVY, BLUE, WHITE = 4, 12, 15
TRANSPARENT = None

DISC_RADIUS = 0.47          # of the image width, around the centre
RIM_WIDTH = 0.08            # of the image width, the navy edge of the disc
TRIANGLE = ((0.38, 0.27), (0.38, 0.73), (0.76, 0.50))  # play sign, in image widths


def inside_triangle(x, y):
    (ax, ay), (bx, by), (cx, cy) = TRIANGLE

    def side(px, py, qx, qy):
        return (qx - px) * (y - py) - (qy - py) * (x - px)

    signs = (side(ax, ay, bx, by), side(bx, by, cx, cy), side(cx, cy, ax, ay))
    return all(s >= 0 for s in signs) or all(s <= 0 for s in signs)


def colour_at(x, y):
    """The design at a point given in image widths from the top left."""
    distance = ((x - 0.5) ** 2 + (y - 0.5) ** 2) ** 0.5
    if distance > DISC_RADIUS:
        return TRANSPARENT
    if inside_triangle(x, y):
        return WHITE
    if distance > DISC_RADIUS - RIM_WIDTH:
        return NAVY
    return BLUE


def pixel(size, column, row):
    """The colour most of the pixel's samples fall on; a pixel is opaque when
    at least half of it lies on the disc."""
    votes = {}
    step = 1.0 / SUPERSAMPLES_PER_AXIS
    for i in range(SUPERSAMPLES_PER_AXIS):
        for j in range(SUPERSAMPLES_PER_AXIS):
            x = (column + (i + 0.5) * step) / size
            y = (row + (j + 0.5) * step) / size
            colour = colour_at(x, y)
            votes[colour] = votes.get(colour, 0) + 1
    opaque = {c: n for c, n in votes.items() if c is not TRANSPARENT}
    if sum(opaque.values()) * 2 < SUPERSAMPLES_PER_AXIS ** 2:
        return TRANSPARENT
    return max(opaque, key=lambda c: (opaque[c], c))


def padded_row_bytes(bits):
    return (bits + 31) // 32 * 4


def image_data(size):
    """BITMAPINFOHEADER, palette, colour bits and AND mask of one image;
    rows run bottom-up as in every device-independent bitmap."""
    rows = [[pixel(size, column, row) for column in range(size)] for row in range(size)]
    colour_row_bytes = padded_row_bytes(size * BITS_PER_PIXEL)
    mask_row_bytes = padded_row_bytes(size)

    colour_bits = bytearray()
    mask_bits = bytearray()
    for row in reversed(rows):
        packed = bytearray(colour_row_bytes)
        mask = bytearray(mask_row_bytes)
        for column, colour in enumerate(row):
            index = 0 if colour is TRANSPARENT else colour
            shift = 4 if column % 2 == 0 else 0
            packed[column // 2] |= index << shift
            if colour is TRANSPARENT:
                mask[column // 8] |= 0x80 >> (column % 8)
        colour_bits += packed
        mask_bits += mask

    header = struct.pack(
        "<IiiHHIIiiII",
        BITMAP_INFO_HEADER_BYTES, size, size * 2,  # height counts colour and mask
        1, BITS_PER_PIXEL, 0, len(colour_bits) + len(mask_bits), 0, 0, COLOUR_COUNT, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bytes(colour_bits) + bytes(mask_bits)


def icon_file():
    images = [image_data(size) for size in ICON_SIZES_PX]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = ICON_DIR_BYTES + ICON_DIR_ENTRY_BYTES * len(images)
    entries = b""
    for size, data in zip(ICON_SIZES_PX, images):
        entries += struct.pack("<BBBBHHII", size, size, COLOUR_COUNT, 0, 1, BITS_PER_PIXEL, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(images)


def main():
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "res" / "sonvara.ico"
    target.write_bytes(icon_file())


if __name__ == "__main__":
    main()
