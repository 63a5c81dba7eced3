#!/usr/bin/env python3
"""Draws the cursor images of assets/common/icons as RGBA PNG files.

Aim cursors are cross-hairs centred on their hot spot; menu cursors are
arrows whose tip is the top-left pixel. Only the standard library is used.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngwriter import write_png  # noqa: E402




def crosshair(size, centre, colour, gap, ring):
    pixels = [0] * (size * size * 4)

    def put(x, y, rgba):
        if 0 <= x < size and 0 <= y < size:
            pixels[(y * size + x) * 4:(y * size + x) * 4 + 4] = rgba

    for d in range(gap, size):
        for x, y in ((centre + d, centre), (centre - d, centre), (centre, centre + d), (centre, centre - d)):
            put(x, y, colour)
    if ring:
        for y in range(size):
            for x in range(size):
                r2 = (x - centre) ** 2 + (y - centre) ** 2
                if (ring - 1) ** 2 <= r2 <= ring ** 2:
                    put(x, y, colour)
    put(centre, centre, colour)
    return pixels


def arrow(size, fill):
    pixels = [0] * (size * size * 4)
    outline = (0, 0, 0, 255)
    for y in range(size * 3 // 4):
        for x in range(y // 2 + 1 if y < size // 2 else (size * 3 // 4 - y)):
            edge = x == 0 or x == y // 2 or y == size * 3 // 4 - 1
            pixels[(y * size + x) * 4:(y * size + x) * 4 + 4] = outline if edge else fill
    return pixels


def main(folder):
    os.makedirs(folder, exist_ok=True)
    white, red, green, cyan = (255, 255, 255, 255), (230, 40, 40, 255), (40, 220, 90, 255), (40, 200, 230, 255)
    write_png(os.path.join(folder, "aim_1.png"), 32, 32, crosshair(32, 16, white, 4, 0))
    write_png(os.path.join(folder, "aim_2.png"), 32, 32, crosshair(32, 16, red, 3, 10))
    write_png(os.path.join(folder, "aim_3.png"), 19, 19, crosshair(19, 9, green, 2, 0))
    write_png(os.path.join(folder, "aim_4.png"), 32, 32, crosshair(32, 16, cyan, 6, 14))
    fills = [(255, 255, 255, 255), (255, 200, 40, 255), (120, 200, 255, 255), (255, 120, 200, 255),
             (160, 255, 120, 255)]
    for i, fill in enumerate(fills, start=1):
        write_png(os.path.join(folder, "menu_%d.png" % i), 32, 32, arrow(32, fill))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "common", "icons"))
