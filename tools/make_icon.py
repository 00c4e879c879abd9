#!/usr/bin/env python3
"""Writes res/sonvara.ico from the icon's drawing, res/sonvara.svg: 32x32 and
16x16 images of 16 colours (4 bits per pixel, BMP-in-ICO with an AND mask),
the form every Windows version and Qt's ico reader accept.

The drawing's circles and polygons are sampled here by their geometry, so the
16-colour pixels come from the same shapes as the larger PNG renderings.
Usage: make_icon.py [drawing.svg [target.ico]]"""

import struct
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

ICON_SIZES_PX = (32, 16)
BITS_PER_PIXEL = 4
COLOUR_COUNT = 16
SUPERSAMPLES_PER_AXIS = 4
BITMAP_INFO_HEADER_BYTES = 40
ICON_DIR_BYTES = 6
ICON_DIR_ENTRY_BYTES = 16
SVG_NAMESPACE = "{http://www.w3.org/2000/svg}"

# The standard 16-colour palette, as (red, green, blue).
PALETTE = (
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
)
TRANSPARENT = None


def palette_index(fill):
    """The palette entry of an SVG fill such as "#0000ff"; anything else is an error."""
    text = fill.strip().lstrip("#")
    if len(text) != 6:
        raise ValueError(f"fill {fill!r} is not a #rrggbb colour")
    colour = tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))
    if colour not in PALETTE:
        raise ValueError(f"fill {fill!r} is not in the 16-colour palette")
    return PALETTE.index(colour)


def inside_polygon(points, x, y):
    """Whether (x, y) lies inside a convex polygon or on its edge."""
    sides = []
    for (px, py), (qx, qy) in zip(points, points[1:] + points[:1]):
        sides.append((qx - px) * (y - py) - (qy - py) * (x - px))
    return all(s >= 0 for s in sides) or all(s <= 0 for s in sides)


def read_shapes(svg_path):
    """The drawing as (contains(x, y), palette index) from the topmost shape
    down, with x and y in image widths from the top left."""
    root = ElementTree.parse(svg_path).getroot()
    left, top, width, height = (float(v) for v in root.get("viewBox").split())
    if width != height:
        raise ValueError("the icon's view box must be square")

    def scaled(x, y):
        return (x - left) / width, (y - top) / height

    shapes = []
    for element in root:
        tag = element.tag.removeprefix(SVG_NAMESPACE)
        colour = palette_index(element.get("fill", ""))
        if tag == "circle":
            cx, cy = scaled(float(element.get("cx")), float(element.get("cy")))
            r = float(element.get("r")) / width
            shapes.append((lambda x, y, cx=cx, cy=cy, r=r: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour))
        elif tag == "polygon":
            numbers = [float(v) for v in element.get("points").replace(",", " ").split()]
            points = [scaled(numbers[i], numbers[i + 1]) for i in range(0, len(numbers), 2)]
            shapes.append((lambda x, y, points=points: inside_polygon(points, x, y), colour))
        else:
            raise ValueError(f"<{tag}> is not a shape this script draws")
    return list(reversed(shapes))


def colour_at(shapes, x, y):
    """The design at a point given in image widths from the top left."""
    for contains, colour in shapes:
        if contains(x, y):
            return colour
    return TRANSPARENT


def pixel(shapes, size, column, row):
    """The colour most of the pixel's samples fall on; a pixel is opaque when
    at least half of it lies on the disc."""
    votes = {}
    step = 1.0 / SUPERSAMPLES_PER_AXIS
    for i in range(SUPERSAMPLES_PER_AXIS):
        for j in range(SUPERSAMPLES_PER_AXIS):
            x = (column + (i + 0.5) * step) / size
            y = (row + (j + 0.5) * step) / size
            colour = colour_at(shapes, x, y)
            votes[colour] = votes.get(colour, 0) + 1
    opaque = {c: n for c, n in votes.items() if c is not TRANSPARENT}
    if sum(opaque.values()) * 2 < SUPERSAMPLES_PER_AXIS ** 2:
        return TRANSPARENT
    return max(opaque, key=lambda c: (opaque[c], c))


def padded_row_bytes(bits):
    return (bits + 31) // 32 * 4


def image_data(shapes, size):
    """BITMAPINFOHEADER, palette, colour bits and AND mask of one image;
    rows run bottom-up as in every device-independent bitmap."""
    rows = [[pixel(shapes, size, column, row) for column in range(size)] for row in range(size)]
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


def icon_file(shapes):
    images = [image_data(shapes, size) for size in ICON_SIZES_PX]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = ICON_DIR_BYTES + ICON_DIR_ENTRY_BYTES * len(images)
    entries = b""
    for size, data in zip(ICON_SIZES_PX, images):
        entries += struct.pack("<BBBBHHII", size, size, COLOUR_COUNT, 0, 1, BITS_PER_PIXEL, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(images)


def main():
    res = Path(__file__).resolve().parent.parent / "res"
    drawing = Path(sys.argv[1]) if len(sys.argv) > 1 else res / "sonvara.svg"
    target = Path(sys.argv[2]) if len(sys.argv) > 2 else res / "sonvara.ico"
    target.write_bytes(icon_file(read_shapes(drawing)))


if __name__ == "__main__":
    main()
