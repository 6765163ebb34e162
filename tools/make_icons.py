#!/usr/bin/env python3
"""Draws the program's icon: the pieces of its tile diagram (two hundreds
squares, two tens bars and a ones tile, in the diagram's blue with the light
grey outline, on the black of its screen), as an SVG and as PNGs at the icon
theme's sizes, all from the one description below.

Usage: make_icons.py OUTPUT_FOLDER NAME   (writes NAME.svg and NAME-SIZE.png)
"""
import struct
import sys
import zlib

CANVAS = 96  # dots of the description
BACKGROUND = (0, 0, 0)
CORNER = 14
FILL = (0, 0, 255)      # colour 9 of the palette
OUTLINE = (204, 204, 204)  # colour 7
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

# (x1, y1, x2, y2): as the diagram draws them, the second hundreds square 5
# dots to the left and below the first, the bars side by side.
TILES = [
    (14, 10, 70, 66),
    (9, 15, 65, 71),
    (75, 10, 81, 66),
    (81, 10, 87, 66),
    (81, 76, 87, 82),
]


def svg():
    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
        % (CANVAS, CANVAS, CANVAS, CANVAS),
        '<rect width="%d" height="%d" rx="%d" fill="#%02x%02x%02x"/>' % ((CANVAS, CANVAS, CORNER) + BACKGROUND),
    ]
    for x1, y1, x2, y2 in TILES:
        parts.append(
            '<rect x="%g" y="%g" width="%d" height="%d" fill="#%02x%02x%02x" stroke="#%02x%02x%02x" stroke-width="1"/>'
            % ((x1 + 0.5, y1 + 0.5, x2 - x1, y2 - y1) + FILL + OUTLINE))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def colour_at(x, y):
    """The colour at a point of the description, or None outside the rounded square."""
    for cx, cy in ((CORNER, CORNER), (CANVAS - CORNER, CORNER), (CORNER, CANVAS - CORNER),
                   (CANVAS - CORNER, CANVAS - CORNER)):
        if abs(x - cx) <= CORNER and abs(y - cy) <= CORNER:
            inside_corner_box = (x < CORNER or x > CANVAS - CORNER) and (y < CORNER or y > CANVAS - CORNER)
            if inside_corner_box and (x - cx) ** 2 + (y - cy) ** 2 > CORNER ** 2:
                return None
    colour = BACKGROUND
    for x1, y1, x2, y2 in TILES:
        if x1 <= x <= x2 + 1 and y1 <= y <= y2 + 1:
            on_edge = x < x1 + 1 or x > x2 or y < y1 + 1 or y > y2
            colour = OUTLINE if on_edge else FILL
    return colour


def png(size):
    samples = 4  # per side of a pixel, for smooth edges
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * CANVAS / size
                    y = (py + (sy + 0.5) / samples) * CANVAS / size
                    c = colour_at(x, y)
                    if c is not None:
                        total[0] += c[0]
                        total[1] += c[1]
                        total[2] += c[2]
                        total[3] += 255
            n = samples * samples
            covered = total[3] // 255
            if covered:
                row += bytes([total[0] // covered, total[1] // covered, total[2] // covered, total[3] // n])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
            chunk(b"IEND", b""))


def main():
    folder, name = sys.argv[1], sys.argv[2]
    with open("%s/%s.svg" % (folder, name), "w") as out:
        out.write(svg())
    for size in SIZES:
        with open("%s/%s-%d.png" % (folder, name, size), "wb") as out:
            out.write(png(size))


if __name__ == "__main__":
    main()
