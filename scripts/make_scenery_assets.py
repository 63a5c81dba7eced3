#!/usr/bin/env python3
"""Draws the scenery behind the levels: the skies of the four biotopes and the
pieces the parallax layers, clouds, signs and lifts are made of. Each sheet is
a texture atlas (JSON document and its PNG page) in assets/textures/atlantes:

  skies.atlas, skies.png      "sky_outskirts", "sky_factory", "sky_caverns",
                              "sky_arena": 320 x 180 each, drawn over the whole
                              screen (the background image)
  scenery.atlas, scenery.png  "hills_far", "hills_near", "chimneys", "rocks"
                              (512 wide strips, their pivot at the left edge
                              on the ground line, FOOT px above their lower
                              edge), "cloud_a", "cloud_b", "fog" (pivot in
                              the middle), "sign_factory", "sign_caverns",
                              "sign_arena", "sign_jump" (posts standing on
                              their lower edge) and "lift" (a platform, pivot
                              in the middle)

Every pixel is drawn here; only the standard library is used. Run from
anywhere; it writes into the repository it belongs to.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_content_assets import GLYPHS  # noqa: E402
from pngwriter import write_png  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDER = os.path.join(ROOT, "assets", "textures", "atlantes")

# The parallax rows stand on the ground where maps join (4 tiles of 64 px) and
# do not follow the camera up or down; below that line they go on down to the
# world's floor, the lowest the camera shows, so that a pit shows scenery and
# not the sky's pale horizon.
FOOT = 256


def hash01(x, y, seed=0):
    n = (x * 374761393 + y * 668265263 + seed * 1442695041) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFFFF) / float(0x1000000)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(a[i] * (1 - t) + b[i] * t) for i in range(len(a)))


class Sheet:
    """One atlas page; frames are placed left to right in rows."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = bytearray(width * height * 4)
        self.frames = {}

    def put(self, x, y, rgba):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = (y * self.width + x) * 4
            self.pixels[i:i + 4] = bytes(rgba)

    def frame(self, name, x, y, w, h, pivot, paint):
        """paint(u, v) -> RGBA for v from the frame's bottom (y up), or None."""
        for row in range(h):
            for u in range(w):
                colour = paint(u, h - 1 - row)
                if colour is not None:
                    self.put(x + u, y + row, colour)
        self.frames[name] = {"frame": {"x": x, "y": y, "w": w, "h": h}, "rotated": False,
                             # The file's pivot counts from the top.
                             "pivot": {"x": pivot[0], "y": 1.0 - pivot[1]}}

    def write(self, name):
        os.makedirs(FOLDER, exist_ok=True)
        write_png(os.path.join(FOLDER, name + ".png"), self.width, self.height, self.pixels)
        document = {"frames": self.frames,
                    "meta": {"image": name + ".png", "size": {"w": self.width, "h": self.height}}}
        with open(os.path.join(FOLDER, name + ".atlas"), "w") as out:
            json.dump(document, out, indent=2, sort_keys=True)
            out.write("\n")


# ----------------------------------------------------------------------------- skies

SKY_W, SKY_H = 320, 180


def sky_outskirts(u, v):
    colour = mix((236, 214, 170), (92, 150, 222), v / SKY_H)
    dx, dy = u - 240, v - 120
    d = math.hypot(dx, dy)
    if d < 16:
        return (255, 246, 200, 255)
    if d < 40:
        colour = mix((255, 240, 190), colour, (d - 16) / 24)
    # A band of thin haze. The sky is stretched over the screen without
    # smoothing, so each wisp fades out over several of its pixels.
    return mix(colour, (250, 250, 255), haze(u, v)) + (255,)


def haze(u, v):
    """How much of the haze covers the sky: long wisps, thickest in the middle."""
    clear = 1.0
    for i in range(7):
        along = (u - SKY_W * hash01(i, 0, 3)) / (30 + 40 * hash01(i, 1, 3))
        across = (v - 62 - 30 * hash01(i, 2, 3)) / (3 + 3 * hash01(i, 3, 3))
        ripple = 0.8 + 0.2 * math.sin(u / 9.0 + 5 * i)
        clear *= 1.0 - 0.45 * ripple * math.exp(-along * along - across * across)
    return 1.0 - clear


def sky_factory(u, v):
    colour = mix((180, 110, 70), (70, 64, 72), v / SKY_H)
    # Smoke in slow waves.
    wave = math.sin(u / 23.0 + v / 17.0) + math.sin(u / 41.0 - v / 29.0)
    if wave > 1.2:
        colour = mix(colour, (120, 110, 110), 0.35)
    return colour + (255,)


def sky_caverns(u, v):
    colour = mix((40, 24, 60), (12, 8, 24), v / SKY_H)
    if hash01(u, v, 7) > 0.995:
        return (190, 240, 255, 255)
    glow = math.exp(-((u - 90) ** 2 + (v - 40) ** 2) / 3000.0)
    return mix(colour, (80, 160, 190), glow * 0.6) + (255,)


def sky_arena(u, v):
    colour = mix((120, 24, 30), (30, 8, 14), v / SKY_H)
    if (u + v) % 40 < 2:
        colour = mix(colour, (160, 40, 40), 0.5)
    return colour + (255,)


def skies():
    sheet = Sheet(2 * SKY_W, 2 * SKY_H)
    for i, (name, paint) in enumerate((("sky_outskirts", sky_outskirts),
                                       ("sky_factory", sky_factory),
                                       ("sky_caverns", sky_caverns),
                                       ("sky_arena", sky_arena))):
        sheet.frame(name, (i % 2) * SKY_W, (i // 2) * SKY_H, SKY_W, SKY_H, (0.5, 0.5), paint)
    sheet.write("skies")


# ----------------------------------------------------------------------------- scenery

def ridge(u, seed, base, amplitude, period):
    """A skyline that repeats every `period` pixels (a divisor of the strip's width)."""
    return base + amplitude * (0.6 * math.sin(2 * math.pi * u / period + seed) +
                               0.4 * math.sin(2 * math.pi * u * 3 / period + 2 * seed))


def hills(colour, top_colour, base, amplitude, period, seed):
    def paint(u, v):
        height = ridge(u, seed, base, amplitude, period)
        if v > height:
            return None
        return (mix(top_colour, colour, (height - v) / 12.0) if height - v < 12 else colour) + (255,)
    return paint


def with_foot(paint, colour):
    """A strip standing on FOOT px of its own colour below its ground line."""
    def painted(u, v):
        return colour if v < FOOT else paint(u, v - FOOT)
    return painted


def chimneys(u, v):
    colour = (82, 78, 88, 255)
    block = 40 + 30 * ((u // 64) % 3)
    if v < block:
        if (u % 64) in range(12, 20) and (v % 20) in range(6, 12):
            return (230, 180, 90, 255)  # lit windows
        return colour
    for x0, height in ((40, 170), (150, 140), (330, 190), (440, 150)):
        if x0 <= u < x0 + 18 and v < height:
            return (70, 66, 74, 255) if v < height - 8 else (120, 60, 40, 255)
    return None


def rocks(u, v):
    spikes = 0
    for i in range(9):
        cx = 30 + 57 * i
        half = 18 + 10 * hash01(i, 0, 11)
        height = 60 + 90 * hash01(i, 1, 11)
        if abs(u - cx) < half:
            spikes = max(spikes, height * (1 - abs(u - cx) / half))
    if v < max(24, spikes):
        return (54, 40, 72, 255) if hash01(u // 4, v // 4, 12) > 0.1 else (70, 56, 92, 255)
    return None


def cloud(w, h, blobs):
    def paint(u, v):
        best = 0.0
        for cx, cy, r in blobs:
            d = math.hypot(u - cx * w, v - cy * h) / (r * h)
            best = max(best, 1.0 - d)
        if best <= 0:
            return None
        alpha = int(255 * min(1.0, best * 2.5))
        shade = int(225 + 30 * min(1.0, best * 2))
        # Straight colours, as a PNG holds them: the game premultiplies them
        # when it loads the image, and doing it here too greys the soft edge.
        return (shade, shade, min(255, shade + 5), alpha)
    return paint


def fog(u, v):
    a = int(90 * math.sin(math.pi * v / 48) * (0.6 + 0.4 * math.sin(u / 19.0)))
    if a <= 0:
        return None
    return (255, 255, 255, a)


def text_pixels(text, scale):
    """Cells (x, y from the top) inked by the text in the 5 x 7 font."""
    cells = set()
    for i, char in enumerate(text):
        for row, line in enumerate(GLYPHS[char]):
            for column, ink in enumerate(line):
                if ink == "#":
                    for sy in range(scale):
                        for sx in range(scale):
                            cells.add((i * 6 * scale + column * scale + sx, row * scale + sy))
    return cells


def sign(text, board):
    ink = text_pixels(text, 1)
    width = 6 * len(text) - 1

    def paint(u, v):
        # A post up to the board, the board with the word and an arrow.
        if 44 <= u < 52 and v < 40:
            return (90, 60, 30, 255)
        if 4 <= u < 92 and 36 <= v < 60:
            x, y = u - 4, 59 - v
            left = (88 - width - 12) // 2
            if (x - left, y - 8) in ink:
                return (245, 240, 225, 255)
            if 76 <= x < 84 and abs(y - 11) <= (84 - x) // 2:
                return (245, 240, 225, 255)
            edge = u in (4, 91) or v in (36, 59)
            return (60, 40, 20, 255) if edge else board + (255,)
        return None
    return paint


def lift(u, v):
    if v in (0, 23) or u in (0, 127):
        return (40, 44, 52, 255)
    if v > 17:
        return (200, 170, 60, 255) if (u // 8) % 2 else (40, 40, 40, 255)
    return (110, 118, 134, 255)


def scenery():
    # Frames keep two pixels apart: an image is drawn with a pixel of border
    # around its frame, which must be empty.
    sheet = Sheet(1040, 1024)

    def strip(name, x, y, h, paint, foot_colour):
        sheet.frame(name, x, y, 512, FOOT + h, (0.0, FOOT / (FOOT + h)),
                    with_foot(paint, foot_colour + (255,)))

    strip("hills_far", 2, 2, 160, hills((120, 160, 170), (150, 190, 190), 100, 40, 512, 0.3),
          (120, 160, 170))
    strip("hills_near", 518, 2, 120, hills((60, 110, 60), (90, 150, 70), 70, 30, 256, 1.7),
          (60, 110, 60))
    strip("chimneys", 2, 422, 200, chimneys, (82, 78, 88))
    strip("rocks", 518, 422, 160, rocks, (54, 40, 72))
    row = 882
    sheet.frame("cloud_a", 2, row, 160, 64, (0.5, 0.5),
                cloud(160, 64, [(0.3, 0.45, 0.42), (0.55, 0.5, 0.48), (0.78, 0.4, 0.4)]))
    sheet.frame("cloud_b", 166, row, 112, 48, (0.5, 0.5),
                cloud(112, 48, [(0.35, 0.5, 0.48), (0.65, 0.5, 0.45)]))
    sheet.frame("fog", 282, row, 256, 48, (0.5, 0.5), fog)
    sheet.frame("sign_factory", 542, row, 96, 64, (0.5, 0.0), sign("FACTORY", (150, 100, 50)))
    sheet.frame("sign_caverns", 642, row, 96, 64, (0.5, 0.0), sign("CAVERNS", (110, 80, 130)))
    sheet.frame("sign_arena", 742, row, 96, 64, (0.5, 0.0), sign("ARENA", (150, 50, 50)))
    sheet.frame("lift", 842, row, 128, 24, (0.5, 0.5), lift)
    # Where the first climb needs more than a tap of the jump key.
    sheet.frame("sign_jump", 2, row + 68, 96, 64, (0.5, 0.0), sign("HOLD JUMP", (70, 110, 60)))
    sheet.write("scenery")


def main():
    skies()
    scenery()
    return 0


if __name__ == "__main__":
    sys.exit(main())
