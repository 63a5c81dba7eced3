#!/usr/bin/env python3
"""Draws the demo 2D content of the game: the common and the background
texture atlases (assets/textures/atlantes/common.atlas with the key sheet,
background.atlas and effects.atlas, JSON documents, with their sheets common.png,
background.png and effects.png) and the debug bitmap font (assets/common/fonts/bitmap/TEST.fnt,
binary BMFont version 3, with its page TEST_0.png). Every pixel is drawn here;
only the standard library is used. Run from anywhere; it writes into the
repository it belongs to.
"""
import json
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngwriter import write_png  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))




# ----------------------------------------------------------------------------- atlas

def write_atlas(name, width, height, pixels, frames):
    document = {"frames": frames,
                "meta": {"image": name + ".png", "size": {"w": width, "h": height}}}
    folder = os.path.join(ROOT, "assets", "textures", "atlantes")
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, name + ".png"), width, height, pixels)
    with open(os.path.join(folder, name + ".atlas"), "w") as out:
        json.dump(document, out, indent=2)
        out.write("\n")


KEY_SHEET_LINES = [
    "CONTROLS",
    "",
    "A / D          MOVE",
    "W / SPACE      JUMP",
    "S              DOWN",
    "LEFT MOUSE     SHOOT",
    "RIGHT MOUSE    DASH",
    "E              USE",
    "1 - 0 / WHEEL  WEAPON",
    "I              INVENTORY",
    "ESC            MENU",
    "",
    "F1             CLOSE",
]


def draw_text(pixels, width, left, top, text, rgba):
    """Writes the text in the debug font's 5 x 7 glyphs, 6 pixels apart."""
    for n, char in enumerate(text):
        shape = GLYPHS.get(char) or GLYPHS.get(char.upper()) or GLYPHS[" "]
        for y, row in enumerate(shape):
            for x, ink in enumerate(row):
                if ink == "#":
                    i = ((top + y) * width + left + n * 6 + x) * 4
                    pixels[i:i + 4] = rgba


def common_atlas():
    """The core's atlas, a 256 x 272 sheet: "white" (16 x 16, opaque white),
    "dmg_overlay.png" (128 x 128), the full-screen image of damage taken: red
    that thickens from a clear middle to the edges, and "key_sheet_ingame.png"
    (256 x 144 at y 128), the full-screen sheet of the game's keys: light text
    on a dark, slightly clear panel with a frame. Colours are premultiplied by
    their alpha, as the game blends."""
    width, height = 256, 272
    pixels = [0] * (width * height * 4)
    for y in range(16):
        for x in range(16):
            i = (y * width + x) * 4
            pixels[i:i + 4] = [255, 255, 255, 255]
    size = 128
    for y in range(size):
        for x in range(size):
            # 0 in the middle, 1 at the corners' inscribed circle and beyond.
            dx = (x + 0.5) / size * 2.0 - 1.0
            dy = (y + 0.5) / size * 2.0 - 1.0
            r = min(1.0, (dx * dx + dy * dy) ** 0.5)
            a = max(0.0, (r - 0.45) / 0.55) ** 1.6 * 0.85
            i = (y * width + 16 + x) * 4
            pixels[i:i + 4] = [round(200 * a), round(16 * a), round(16 * a), round(255 * a)]
    sheet_top, sheet_w, sheet_h = 128, 256, 144
    for y in range(sheet_h):
        for x in range(sheet_w):
            edge = x < 2 or y < 2 or x >= sheet_w - 2 or y >= sheet_h - 2
            rgba = [180, 140, 60, 255] if edge else [14, 16, 22, 230]
            i = ((sheet_top + y) * width + x) * 4
            pixels[i:i + 4] = rgba
    for line, text in enumerate(KEY_SHEET_LINES):
        colour = [240, 200, 90, 255] if line == 0 else [230, 230, 230, 255]
        draw_text(pixels, width, 40, sheet_top + 12 + line * 10, text, colour)
    write_atlas("common", width, height, pixels, {
        "white": {
            "frame": {"x": 0, "y": 0, "w": 16, "h": 16},
            "rotated": False,
            "pivot": {"x": 0.5, "y": 0.5},
        },
        "dmg_overlay.png": {
            "frame": {"x": 16, "y": 0, "w": size, "h": size},
            "rotated": False,
            "pivot": {"x": 0.5, "y": 0.5},
        },
        "key_sheet_ingame.png": {
            "frame": {"x": 0, "y": sheet_top, "w": sheet_w, "h": sheet_h},
            "rotated": False,
            "pivot": {"x": 0.5, "y": 0.5},
        },
    })


def background_atlas():
    """A 128 x 64 sheet: "bg_red.png" (64 x 64, a vertical red gradient) and
    "bg_blue.png" (64 x 32, stored turned by a quarter as 32 x 64 pixels)."""
    width, height = 128, 64
    pixels = [0] * (width * height * 4)

    def put(x, y, rgba):
        i = (y * width + x) * 4
        pixels[i:i + 4] = rgba

    for y in range(64):
        for x in range(64):
            put(x, y, [255 - y * 2, 32, 32, 255])
    # bg_blue is 64 wide and 32 high; turned clockwise its rows become columns.
    for fy in range(32):
        for fx in range(64):
            shade = 80 + fx * 2
            put(64 + (31 - fy), fx, [32, 32, min(shade, 255), 255])
    write_atlas("background", width, height, pixels, {
        "bg_red.png": {
            "frame": {"x": 0, "y": 0, "w": 64, "h": 64},
            "rotated": False,
            "pivot": {"x": 0.5, "y": 0.5},
        },
        "bg_blue.png": {
            "frame": {"x": 64, "y": 0, "w": 64, "h": 32},
            "rotated": True,
            "pivot": {"x": 0.5, "y": 0.5},
        },
    })


def effects_atlas():
    """The effects' atlas, a 64 x 32 sheet: "trail" (32 x 8), a glowing bar
    whose edges fade, drawn along a moving shot; "ray_start", "ray_middle" and
    "ray_end" (8 x 8 each, pivots on their left edges), the pieces of a ray
    shot's beam, the start and end fading along the beam; "shadow" (48 x 16),
    a soft dark ellipse for objects above the floor. Premultiplied colours."""
    width, height = 64, 32
    pixels = [0] * (width * height * 4)

    def put(x, y, rgb, a):
        i = (y * width + x) * 4
        pixels[i:i + 4] = [round(c * a) for c in rgb] + [round(255 * a)]

    def across(y, h):
        """1 on the middle row of a band of height h, falling to 0 at its edges."""
        d = abs((y + 0.5) / h * 2.0 - 1.0)
        return max(0.0, 1.0 - d) ** 0.8

    for y in range(8):
        for x in range(32):
            put(x, y, (255, 240, 200), across(y, 8))
    for piece, x0 in (("start", 32), ("middle", 40), ("end", 48)):
        for y in range(8):
            for x in range(8):
                along = {"start": (x + 0.5) / 8, "middle": 1.0, "end": 1.0 - (x + 0.5) / 8}[piece]
                put(x0 + x, y, (140, 230, 255), across(y, 8) * along)
    for y in range(16):
        for x in range(48):
            dx = (x + 0.5) / 48 * 2.0 - 1.0
            dy = (y + 0.5) / 16 * 2.0 - 1.0
            r = (dx * dx + dy * dy) ** 0.5
            put(x, 8 + y, (0, 0, 0), max(0.0, 1.0 - r) ** 0.7 * 0.6)

    def frame(x, y, w, h, pivot_x=0.5):
        return {"frame": {"x": x, "y": y, "w": w, "h": h}, "rotated": False,
                "pivot": {"x": pivot_x, "y": 0.5}}

    write_atlas("effects", width, height, pixels, {
        "trail": frame(0, 0, 32, 8),
        "ray_start": frame(32, 0, 8, 8, 0.0),
        "ray_middle": frame(40, 0, 8, 8, 0.0),
        "ray_end": frame(48, 0, 8, 8, 0.0),
        "shadow": frame(0, 8, 48, 16),
    })


# ----------------------------------------------------------------------------- font

# 5 x 7 glyphs, "#" is ink. Lower-case letters use the capitals' shapes.
GLYPHS = {
    " ": ["     "] * 7,
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "J": ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    ".": ["     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "],
    ",": ["     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "],
    ":": ["     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "],
    ";": ["     ", " ##  ", " ##  ", "     ", " ##  ", "  #  ", " #   "],
    "!": ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "],
    "?": [" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "],
    "@": [" ### ", "#   #", "# ###", "# # #", "# ###", "#    ", " ####"],
    "|": ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "-": ["     ", "     ", "     ", "#####", "     ", "     ", "     "],
    "+": ["     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "],
    "=": ["     ", "     ", "#####", "     ", "#####", "     ", "     "],
    "/": ["     ", "    #", "   # ", "  #  ", " #   ", "#    ", "     "],
    "(": ["   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "],
    ")": [" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "],
    "[": [" ### ", " #   ", " #   ", " #   ", " #   ", " #   ", " ### "],
    "]": [" ### ", "   # ", "   # ", "   # ", "   # ", "   # ", " ### "],
    "'": ["  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "],
    '"': [" # # ", " # # ", "     ", "     ", "     ", "     ", "     "],
    "_": ["     ", "     ", "     ", "     ", "     ", "     ", "#####"],
    "<": ["   # ", "  #  ", " #   ", "#    ", " #   ", "  #  ", "   # "],
    ">": [" #   ", "  #  ", "   # ", "    #", "   # ", "  #  ", " #   "],
    "%": ["##   ", "##  #", "   # ", "  #  ", " #   ", "#  ##", "   ##"],
    "#": [" # # ", " # # ", "#####", " # # ", "#####", " # # ", " # # "],
    "*": ["     ", "  #  ", "# # #", " ### ", "# # #", "  #  ", "     "],
}


def bitmap_font():
    """TEST.fnt: every glyph 5 x 7 in a 6 x 8 cell of a 128 x 128 page, line
    height 9, base 7, advance 6 (the space too)."""
    chars = []
    for code in range(32, 127):
        shape = GLYPHS.get(chr(code)) or GLYPHS.get(chr(code).upper())
        if shape:
            chars.append((code, shape))
    page = 128
    cell_w, cell_h = 6, 8
    per_row = page // cell_w
    pixels = [0] * (page * page * 4)
    records = []
    for n, (code, shape) in enumerate(chars):
        cx, cy = (n % per_row) * cell_w, (n // per_row) * cell_h
        for y, row in enumerate(shape):
            for x, ink in enumerate(row):
                if ink == "#":
                    i = ((cy + y) * page + cx + x) * 4
                    pixels[i:i + 4] = [255, 255, 255, 255]
        width, height = (0, 0) if code == 32 else (5, 7)
        records.append(struct.pack("<IHHHHhhhBB", code, cx, cy, width, height, 0, 0, 6, 0, 15))
    # A little kerning: the number one stands closer to its neighbours.
    kerning = [struct.pack("<IIh", ord("1"), ord(d), -1) for d in "0123456789"]

    def block(kind, data):
        return struct.pack("<Bi", kind, len(data)) + data

    name = b"Vantorq Debug 5x7\x00"
    info = struct.pack("<hBBHBBBBBBBB", 7, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0) + name
    common = struct.pack("<hhhhhBBBBB", 9, 7, page, page, 1, 0, 0, 0, 0, 0)
    pages = b"TEST_0.png\x00"
    data = b"BMF\x03" + block(1, info) + block(2, common) + block(3, pages)
    data += block(4, b"".join(records)) + block(5, b"".join(kerning))
    folder = os.path.join(ROOT, "assets", "common", "fonts", "bitmap")
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "TEST_0.png"), page, page, pixels)
    with open(os.path.join(folder, "TEST.fnt"), "wb") as out:
        out.write(data)


def main():
    common_atlas()
    background_atlas()
    effects_atlas()
    bitmap_font()
    return 0


if __name__ == "__main__":
    sys.exit(main())
