#!/usr/bin/env python3
"""Draws the particle images of assets/particles/images as RGBA PNG files.

spark: a small hot dot; smoke: a soft round puff with a little noise;
flash: a bright star-shaped burst. Only the standard library is used, and the
noise is seeded, so the files come out the same every time.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngwriter import write_png  # noqa: E402




def draw(size, shade):
    """shade(dx, dy) -> (r, g, b, a) in 0..1, with dx, dy in -1..1 from the centre."""
    pixels = []
    for y in range(size):
        for x in range(size):
            dx = (x + 0.5) / size * 2.0 - 1.0
            dy = (y + 0.5) / size * 2.0 - 1.0
            r, g, b, a = shade(dx, dy)
            pixels += [round(max(0.0, min(1.0, c)) * 255) for c in (r, g, b, a)]
    return pixels


def spark(dx, dy):
    d = math.hypot(dx, dy)
    a = max(0.0, 1.0 - d) ** 2
    return 1.0, 1.0, 1.0, a


def smoke_shader():
    rng = random.Random(7)
    noise = [[rng.random() for _ in range(9)] for _ in range(9)]

    def sample(dx, dy):
        # Bilinear value noise over a 9 x 9 grid.
        gx = (dx + 1.0) * 4.0
        gy = (dy + 1.0) * 4.0
        x0 = min(int(gx), 7)
        y0 = min(int(gy), 7)
        fx = gx - x0
        fy = gy - y0
        top = noise[y0][x0] * (1 - fx) + noise[y0][x0 + 1] * fx
        bottom = noise[y0 + 1][x0] * (1 - fx) + noise[y0 + 1][x0 + 1] * fx
        return top * (1 - fy) + bottom * fy

    def shade(dx, dy):
        d = math.hypot(dx, dy)
        falloff = max(0.0, 1.0 - d) ** 1.5
        a = falloff * (0.6 + 0.4 * sample(dx, dy))
        return 1.0, 1.0, 1.0, a

    return shade


def flash(dx, dy):
    d = math.hypot(dx, dy)
    angle = math.atan2(dy, dx)
    rays = 0.5 + 0.5 * math.cos(angle * 6.0) ** 8
    a = max(0.0, 1.0 - d / (0.45 + 0.55 * rays)) ** 2
    core = max(0.0, 1.0 - d * 3.0)
    return 1.0, 0.9 + 0.1 * core, 0.6 + 0.4 * core, a


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(root, "assets", "particles", "images")
    if len(sys.argv) > 1:
        folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, size, shade in (("spark", 16, spark), ("smoke", 64, smoke_shader()), ("flash", 64, flash)):
        write_png(os.path.join(folder, name + ".png"), size, size, draw(size, shade))


if __name__ == "__main__":
    main()
