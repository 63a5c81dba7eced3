#!/usr/bin/env python3
"""Draws the level tileset and writes the demo levels and the world description.

  assets/textures/tilesets/levels.png   the tileset: 8 x 8 tiles of 64 px, two rows per theme
                                         (outskirts, factory, caverns, arena)
  assets/maps/*.tmx                     the maps, Tiled 1.8 XML: type= attributes on objects,
                                         base64 + zlib tile data, one embedded tileset
  assets/config/world.toml              biotopes, transitions and the worlds menu_world,
                                         firstrun and default
  tests/scenebuilders/biotope/data/shipped_maps.json
                                         what was written, for the test that reads it back

Every map is 64 px per tile (a metre of the physics). Maps are laid side by side at load
time, so the ground at every map's left and right edge is GROUND tiles high (except the
outer walls of the world's first and last map); pits go down to the world's floor, FLOOR
tiles high, and are never deeper than a jump. The robot is about 48 x 112 px; it jumps
about 3 tiles (more with its double jump) and runs 6 tiles a second.

Layers of every map, bottom first:
  "back <BackObjects5>"          walls, windows and bushes behind everything
  "terrain <BehindActionLayers>" ground, platforms, walls and ramps
  "collision"                    physics_wall (rectangles, ramps as polygons), npc_boundary
                                 (rectangles and polygons), one physics_ground_floor
  "placements <Merchant>"        Actor, Merchant, Spawn_Champion, GenericSpawnAreaGround/Air
                                 (the areas hidden: they are never drawn or built, only read)
  "entities <Mobs>"              the entities the map creates, by blueprint name
  "front <FrontObjects>"         grass, chains and stalactites in front of the action

Blueprint names the maps use (the entity definitions that make them come with the
gameplay): Brawler, DrHover, Hades, Hercules and Odin (enemies), Guardian (the boss),
Tower (a turret), Chest (its loot table "chest_common" or, overwritten, "chest_rare",
with the entrance's "first_weapon" besides),
EnemySpawnPoint and DroneSpawnPoint (started by a trigger's "spawn_start"),
JumpPad, SceneryGate<Biotope> (where a transition switches the scenery), Door, ArenaBound (the
arena's end markers), Trigger (a contact area sending a user event), Teleporter and
TeleportTarget, LevelGoal (a trigger sending "win_event" to the player), Lift (a
platform riding its polyline), signposts, and the scenery: Sky, Clouds,
ParallaxGroups with its ParallaxPlace placeholders, and the parallax rows HillsFar,
HillsNear and Chimneys. Per-object wiring goes into "@Component#property" overwrites.

Only the standard library is used. Run from anywhere; it writes into the repository it
belongs to. --preview DIR also writes a small picture of every map with its objects.
"""
import base64
import json
import math
import os
import struct
import sys
import zlib
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngwriter import write_png  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TILE = 64
COLUMNS = 8
GROUND = 4  # tiles of ground where maps join
FLOOR = 2  # tiles of the world's floor: the bottom of every pit
HEIGHT = 20  # tiles of an ordinary map
# Tiles of every map as shipped: the highest map's, the guardian's hall. The
# camera is held only by the level's bounds, so beside the hall it may rise
# above a lower map; raised to this height, a map shows its own ceiling or
# sky there, never the empty space above its top.
WORLD_HEIGHT = 38
PLATFORM_THICKNESS = 48  # px: the solid top of a platform tile

THEMES = ["outskirts", "factory", "caverns", "arena"]
(TOP, TOP_LEFT, TOP_ALT, FILL, FILL_ALT, SIDE_LEFT, PLATFORM_LEFT, PLATFORM,
 RAMP, WALL, BACK, BACK_A, BACK_B, FRONT_A, FRONT_B, SPECIAL) = range(16)
FLIP_H, FLIP_V = 0x80000000, 0x40000000

TILESET_IMAGE = "assets/textures/tilesets/levels.png"
MAP_FOLDER = "assets/maps"


def gid(theme, slot, flips=0):
    return (THEMES.index(theme) * 16 + slot + 1) | flips


# ============================================================================= drawing

def hash01(x, y, seed=0):
    n = (x * 374761393 + y * 668265263 + seed * 1442695041) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFFFF) / float(0x1000000)


def noise(x, y, scale, seed, period=TILE):
    """Smooth value noise that repeats every `period` pixels, so tiles join."""
    cells = max(1, period // scale)
    gx, gy = x / scale, y / scale
    x0, y0 = int(math.floor(gx)), int(math.floor(gy))
    fx, fy = gx - x0, gy - y0
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

    def v(i, j):
        return hash01(i % cells, j % cells, seed)
    top = v(x0, y0) * (1 - fx) + v(x0 + 1, y0) * fx
    bottom = v(x0, y0 + 1) * (1 - fx) + v(x0 + 1, y0 + 1) * fx
    return top * (1 - fy) + bottom * fy


def shade(color, k):
    return tuple(max(0, min(255, int(c * k))) for c in color[:3])


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(a[i] * (1 - t) + b[i] * t) for i in range(3))


def opaque(color):
    return (color[0], color[1], color[2], 255)


# ----------------------------------------------------------------------------- materials

def dirt(x, y, alt):
    k = 0.8 + 0.3 * noise(x, y, 16, 1) + 0.1 * hash01(x, y, 2)
    color = shade((118, 82, 52), k)
    for n in range(3 if alt else 2):
        cx, cy = 10 + int(44 * hash01(n, alt, 3)), 10 + int(44 * hash01(n, alt, 4))
        r = 4 + 3 * hash01(n, alt, 5)
        d = math.hypot(x - cx, y - cy)
        if d < r:
            light = 1.15 - 0.35 * ((x - cx) + (y - cy)) / (2 * r)
            return shade((150, 140, 128), light if d < r - 1 else 0.6)
    return color


def steel(x, y, alt):
    px, py = x % 32, y % 32
    if px == 0 or py == 0:
        return (40, 44, 52)
    if px == 1 or py == 1:
        return (112, 120, 134)
    for rx, ry in ((5, 5), (26, 5), (5, 26), (26, 26)):
        d = math.hypot(px - rx, py - ry)
        if d < 2.6:
            return (150, 158, 170) if (px - rx) + (py - ry) < 0 else (60, 64, 74)
    color = shade((78, 84, 98), 0.92 + 0.12 * noise(x, y, 8, 6))
    if alt and noise(x, y, 16, 7) > 0.62:
        color = mix(color, (128, 78, 44), 0.55)
    return color


CRACK_POINTS = [(hash01(i, 0, 8) * TILE, hash01(i, 1, 8) * TILE) for i in range(6)]


def rock(x, y, alt):
    dists = []
    for px, py in CRACK_POINTS:
        dx = min(abs(x - px), TILE - abs(x - px))
        dy = min(abs(y - py), TILE - abs(y - py))
        dists.append(math.hypot(dx, dy))
    dists.sort()
    if dists[1] - dists[0] < 1.4:
        return (38, 32, 48)
    k = 1.05 - dists[0] / 60 + 0.1 * noise(x, y, 8, 9)
    color = shade((76, 68, 92), k)
    if alt:
        cx, cy = 40, 38
        if abs(x - cx) + abs(y - cy) * 0.5 < 7:
            return (120, 220, 230) if x < cx else (70, 160, 190)
    return color


def plate(x, y, alt):
    row = y // 32
    px, py = (x + (16 if row % 2 else 0)) % 64, y % 32
    if py == 0:
        return (72, 72, 88)
    if py == 31:
        return (18, 18, 24)
    if px == 0:
        return (18, 18, 24)
    if px == 1:
        return (64, 64, 80)
    if alt and 14 <= py <= 17 and 8 <= px <= 56:
        glow = 1 - abs(py - 15.5) / 2.5
        return mix((90, 20, 20), (255, 80, 70), glow)
    for rx, ry in ((6, 6), (58, 6), (6, 25), (58, 25)):
        if math.hypot(px - rx, py - ry) < 2.2:
            return (96, 96, 112)
    return shade((40, 40, 52), 0.95 + 0.1 * noise(x, y, 16, 10))


MATERIAL = {"outskirts": dirt, "factory": steel, "caverns": rock, "arena": plate}


def surface(theme, x, d):
    """The top band of ground at depth d (px) below its top edge; None below it."""
    if theme == "outskirts":
        edge = 11 + 3 * math.sin(x * 2 * math.pi * 3 / TILE) + 2 * hash01(x, 0, 11)
        if d < 2:
            return (150, 214, 104)
        if d < edge:
            color = mix((100, 182, 72), (58, 128, 46), d / edge)
            if hash01(x, 0, 12) > 0.72 and d < edge - 3:
                color = shade(color, 0.8)
            return color
        if d < edge + 2:
            return (70, 50, 32)
        return None
    if theme == "factory":
        if d < 2:
            return (196, 204, 216)
        if d < 7:
            return shade((150, 158, 172), 0.95 + 0.1 * hash01(x, d, 13))
        if d < 12:
            return (232, 190, 40) if ((x + d) // 6) % 2 == 0 else (32, 32, 36)
        if d < 14:
            return (36, 38, 46)
        return None
    if theme == "caverns":
        edge = 9 + 3 * noise(x, 0, 8, 14)
        if d < 2:
            return (150, 140, 162)
        if d < edge:
            if noise(x, d, 8, 15) > 0.56:
                return mix((84, 150, 96), (60, 112, 70), d / edge)
            return shade((120, 110, 134), 1 - d / 60)
        if d < edge + 2:
            return (36, 30, 44)
        return None
    # arena
    if d < 3:
        return (24, 24, 30) if x % 8 == 0 else (100, 100, 118)
    if d < 7:
        return mix((255, 90, 70), (150, 20, 20), abs(d - 4.5) / 2.5)
    if d < 10:
        return (24, 24, 30)
    return None


def ground_pixel(theme, x, y, alt=False):
    top = surface(theme, x, y)
    return top if top is not None else MATERIAL[theme](x, y, alt)


def left_edge(color, x, y, rounded):
    """The face of ground that borders empty space on the left."""
    if color is None:
        return None
    if rounded and x < 10 and y < 10 and math.hypot(10 - x, 10 - y) > 10:
        return None
    if x < 2:
        return shade(color, 0.45)
    if x < 4:
        return shade(color, 1.25)
    return color


def platform_pixel(theme, x, y, left):
    if y >= PLATFORM_THICKNESS:
        return None
    if left and x < 8 and y >= PLATFORM_THICKNESS - 8 and \
            math.hypot(8 - x, y - (PLATFORM_THICKNESS - 9)) > 8:
        return None
    color = ground_pixel(theme, x, y)
    if y >= PLATFORM_THICKNESS - 3:
        color = shade(color, 0.45)
    elif y >= PLATFORM_THICKNESS - 8:
        color = shade(color, 0.75)
    return left_edge(color, x, y, True) if left else color


def ramp_pixel(theme, x, y):
    """A 45 degree slope rising to the right: the lower right half is solid."""
    d = y - (TILE - 1 - x)
    if d < 0:
        return None
    top = surface(theme, x, d)
    return top if top is not None else MATERIAL[theme](x, y, False)


def wall_pixel(theme, x, y):
    if theme == "outskirts":  # stone bricks
        row = y // 16
        bx = (x + (16 if row % 2 else 0)) % 32
        if y % 16 in (0, 15) or bx in (0, 31):
            return (70, 66, 62)
        return shade((150, 144, 134), 0.88 + 0.2 * noise(x + row * 7, y, 8, 16))
    if theme == "factory":  # a steel column with ribs
        if x % 16 in (0, 1):
            return (44, 48, 58)
        if x % 16 in (2, 3):
            return (130, 138, 152)
        if y % 32 == 16 and x % 16 in (7, 8):
            return (170, 176, 188)
        return shade((90, 96, 112), 0.9 + 0.1 * noise(x, y, 8, 17))
    if theme == "caverns":
        return shade(rock(x, y, False), 0.8)
    if 28 <= x <= 35:  # arena: a heavy plate with a red light
        return mix((255, 70, 60), (120, 16, 16), abs(x - 31.5) / 4)
    return plate(x, y, False)


def back_pixel(theme, x, y):
    if theme == "outskirts":  # a wooden fence
        plank = x % 16
        if plank in (0, 15) and not (18 <= y <= 24 or 44 <= y <= 50):
            return None
        if y < 8 and abs(plank - 7.5) > y * 1.1:
            return None
        if 18 <= y <= 24 or 44 <= y <= 50:
            return shade((112, 78, 46), 0.9 + 0.1 * hash01(x, y, 18))
        return shade((150, 108, 66), 0.85 + 0.2 * noise(x * 4, y, 16, 19))
    if theme == "factory":
        if x % 32 == 0 or y % 64 == 0:
            return (30, 32, 38)
        return shade((52, 56, 66), 0.92 + 0.12 * noise(x, y, 16, 20))
    if theme == "caverns":
        return shade(rock(x, y, False), 0.55)
    if x % 32 == 0 or y % 64 == 0:
        return (18, 18, 24)
    return shade((30, 30, 40), 0.92 + 0.12 * noise(x, y, 16, 21))


def back_a_pixel(theme, x, y):
    if theme == "outskirts":  # a bush
        for cx, cy, r in ((20, 46, 16), (40, 44, 18), (30, 32, 14), (50, 52, 10)):
            d = math.hypot(x - cx, y - cy)
            if d < r:
                light = 1.2 - 0.5 * ((x - cx) + (y - cy) + r) / (2 * r)
                return shade((62, 140, 58), light * (0.9 + 0.2 * hash01(x, y, 22)))
        return None
    if theme == "factory":  # a lit window
        if 10 <= x <= 53 and 12 <= y <= 47:
            if x in (10, 11, 52, 53) or y in (12, 13, 46, 47) or x in (31, 32) or y in (29, 30):
                return (34, 36, 42)
            return mix((150, 200, 230), (80, 120, 170), (y - 12) / 36)
        return back_pixel(theme, x, y)
    if theme == "caverns":  # glowing crystals
        for cx, top, half in ((24, 18, 7), (36, 10, 8), (46, 28, 5)):
            if y >= top and abs(x - cx) <= half * (y - top) / 20 and y <= 60:
                return (140, 236, 240) if x < cx else (60, 170, 200)
        return back_pixel(theme, x, y)
    d = math.hypot(x - 31.5, y - 31.5)  # arena: an emblem
    if 14 < d < 20:
        return (180, 30, 30)
    if d <= 14 and abs(x - 31.5) < 3:
        return (220, 60, 50)
    return back_pixel(theme, x, y)


def back_b_pixel(theme, x, y):
    if theme == "outskirts":  # a pile of stones
        for cx, cy, r in ((22, 56, 9), (38, 55, 10), (30, 46, 8)):
            d = math.hypot(x - cx, y - cy)
            if d < r:
                return shade((140, 134, 124), 1.15 - 0.4 * ((x - cx) + (y - cy) + r) / (2 * r))
        return None
    if theme == "factory":  # a pipe
        if 22 <= x <= 41:
            if y % 32 in (0, 1, 2):
                return (60, 64, 74)
            return shade((150, 156, 168), 1.2 - abs(x - 28) / 16)
        return back_pixel(theme, x, y)
    if theme == "caverns":  # a stalagmite
        if abs(x - 32) < (y - 8) * 0.28:
            return shade((96, 86, 110), 1.15 - (x - 20) / 50)
        return back_pixel(theme, x, y)
    if 26 <= x <= 37:  # arena: a light pillar
        return mix((255, 220, 210), (200, 40, 40), abs(x - 31.5) / 6)
    return back_pixel(theme, x, y)


def front_a_pixel(theme, x, y):
    if theme == "outskirts":  # a tuft of grass at the cell's bottom
        for n in range(9):
            base = 4 + n * 7 + int(4 * hash01(n, 0, 23))
            height = 10 + 16 * hash01(n, 1, 23)
            bend = (hash01(n, 2, 23) - 0.5) * 10
            t = (63 - y) / height
            if 0 <= t <= 1 and abs(x - (base + bend * t * t)) < 1.6 * (1 - t) + 0.4:
                return mix((60, 140, 50), (160, 220, 110), t)
        return None
    if theme == "factory":  # a chain from the top
        if y > 50:
            return None
        link = y % 10
        if (link < 6 and x in (30, 33)) or (link in (0, 5) and 30 <= x <= 33) or \
                (link >= 6 and x in (31, 32)):
            return (120, 124, 132)
        return None
    if theme == "caverns":  # a stalactite
        if abs(x - 30) < (50 - y) * 0.22:
            return shade((96, 86, 110), 1.1 - (x - 20) / 40)
        return None
    # arena: a hanging cable
    sag = 24 + 14 * math.sin(x / 63 * math.pi)
    return (20, 20, 26) if abs(y - sag) < 2 else None


def front_b_pixel(theme, x, y):
    if theme == "outskirts":  # flowers
        for n, color in enumerate(((230, 80, 90), (250, 220, 80), (200, 120, 230))):
            cx, top = 14 + n * 18, 44 + int(8 * hash01(n, 3, 24))
            if x == cx and top < y:
                return (70, 140, 50)
            if math.hypot(x - cx, y - top) < 3.2:
                return color
        return None
    if theme == "factory":  # a warning beacon
        if 54 <= y and 24 <= x <= 39:
            return (40, 40, 46)
        if math.hypot(x - 31.5, y - 54) < 8 and y < 54:
            return mix((255, 200, 80), (240, 120, 20), math.hypot(x - 28, y - 48) / 10)
        return None
    if theme == "caverns":  # glowing mushrooms
        for cx, top, r in ((22, 48, 7), (40, 42, 9)):
            if abs(x - cx) < 2 and top <= y:
                return (200, 190, 170)
            if y < top + 1 and math.hypot((x - cx) / r, (y - top) / (r * 0.7)) < 1:
                return mix((120, 255, 200), (40, 160, 140), (top - y) / r)
        return None
    d = math.hypot(x - 31.5, y - 63)  # arena: a floor light
    return mix((255, 120, 100), (180, 20, 20), d / 10) if d < 10 else None


def special_pixel(theme, x, y):
    if theme == "outskirts":  # a sign pointing onward
        if 29 <= x <= 34 and y >= 20:
            return (110, 76, 44)
        if 8 <= y <= 30 and 10 <= x <= 46 + (19 - abs(y - 19)):
            if 10 <= x <= 46 or x - 46 <= 11 - abs(y - 19):
                arrow = 16 <= x <= 44 and abs(y - 19) <= 2 or (36 <= x <= 44 and
                                                                 abs(y - 19) <= 44 - x)
                return (250, 240, 220) if arrow else (170, 124, 74)
        return None
    if theme == "factory":  # a crate
        if 6 <= x <= 57 and 12 <= y <= 63:
            if x in (6, 7, 56, 57) or y in (12, 13, 62, 63) or abs((x - 6) - (y - 12)) <= 1:
                return (120, 80, 40)
            return shade((182, 134, 78), 0.9 + 0.15 * noise(x * 3, y, 16, 25))
        return None
    if theme == "caverns":  # hanging roots
        for n in range(5):
            cx = 8 + n * 12 + int(4 * hash01(n, 4, 26))
            length = 24 + 34 * hash01(n, 5, 26)
            if y < length and abs(x - cx - 3 * math.sin(y / 8 + n)) < 1.5:
                return (70, 120, 60) if n % 2 else (90, 140, 70)
        return None
    # arena: a lit exit sign
    if 6 <= x <= 57 and 14 <= y <= 49:
        if x in (6, 57) or y in (14, 49):
            return (20, 60, 30)
        if 16 <= x <= 44 and abs(y - 31.5) <= 3 or (36 <= x <= 50 and abs(y - 31.5) <= 50 - x):
            return (236, 255, 236)
        return (40, 170, 80)
    return None


def draw_tileset():
    """The tileset image, rows top to bottom, as RGBA bytes."""
    size = COLUMNS * TILE
    pixels = bytearray(size * size * 4)
    painters = {
        TOP: lambda t, x, y: ground_pixel(t, x, y),
        TOP_LEFT: lambda t, x, y: left_edge(ground_pixel(t, x, y), x, y, True),
        TOP_ALT: lambda t, x, y: ground_pixel(t, x, y, True),
        FILL: lambda t, x, y: MATERIAL[t](x, y, False),
        FILL_ALT: lambda t, x, y: MATERIAL[t](x, y, True),
        SIDE_LEFT: lambda t, x, y: left_edge(MATERIAL[t](x, y, False), x, y, False),
        PLATFORM_LEFT: lambda t, x, y: platform_pixel(t, x, y, True),
        PLATFORM: lambda t, x, y: platform_pixel(t, x, y, False),
        RAMP: ramp_pixel,
        WALL: wall_pixel,
        BACK: back_pixel,
        BACK_A: back_a_pixel,
        BACK_B: back_b_pixel,
        FRONT_A: front_a_pixel,
        FRONT_B: front_b_pixel,
        SPECIAL: special_pixel,
    }
    for theme in THEMES:
        for slot, paint in painters.items():
            index = THEMES.index(theme) * 16 + slot
            ox, oy = (index % COLUMNS) * TILE, (index // COLUMNS) * TILE
            for y in range(TILE):
                for x in range(TILE):
                    color = paint(theme, x, y)
                    if color is None:
                        continue
                    i = ((oy + y) * size + ox + x) * 4
                    pixels[i:i + 4] = bytes(opaque(color))
    return size, pixels


# ============================================================================= levels

class Level:
    """One map in tile units, rows counted from the bottom (the game's y points up)."""

    def __init__(self, name, width, theme, height=HEIGHT):
        self.name, self.width, self.height = name, width, height
        self.column_theme = [theme] * width
        self.solid = {}  # (x, row) -> "ground" | "platform" | "wall" | "ramp_up" | "ramp_down"
        self.cell_theme = {}
        self.back, self.front = {}, {}  # (x, row) -> gid
        self.collision, self.placements, self.entities = [], [], []
        self.joins = {"left": True, "right": True}

    # --------------------------------------------------------------- terrain
    def theme(self, x0, x1, theme):
        for x in range(x0, x1):
            self.column_theme[x] = theme

    def _fill(self, x, row, kind, theme=None):
        self.solid[(x, row)] = kind
        self.cell_theme[(x, row)] = theme or self.column_theme[x]

    def ground(self, x0, x1, top):
        """Solid from the map's bottom to `top` over columns [x0, x1)."""
        for x in range(x0, x1):
            for row in range(top):
                self._fill(x, row, "ground")
        self.wall_rect(x0 * TILE, 0, (x1 - x0) * TILE, top * TILE)

    def wall(self, x0, x1, bottom, top, theme=None):
        for x in range(x0, x1):
            for row in range(bottom, top):
                self._fill(x, row, "wall", theme)
        self.wall_rect(x0 * TILE, bottom * TILE, (x1 - x0) * TILE, (top - bottom) * TILE)

    def platform(self, x0, x1, row):
        for x in range(x0, x1):
            self._fill(x, row, "platform")
        self.wall_rect(x0 * TILE, (row + 1) * TILE - PLATFORM_THICKNESS, (x1 - x0) * TILE,
                       PLATFORM_THICKNESS)

    def ramp(self, x0, length, base, up=True):
        """A 45 degree slope over [x0, x0 + length) from `base` rising by `length`
        (to the right when up, to the left otherwise), on ground up to `base`."""
        self.ground(x0, x0 + length, base)
        for i in range(length):
            x = x0 + i
            height = i if up else length - 1 - i
            for row in range(base, base + height):
                self._fill(x, row, "ground")
            self._fill(x, base + height, "ramp_up" if up else "ramp_down")
        w = length * TILE
        points = [(0, 0), (w, 0), (w, -w)] if up else [(0, 0), (w, 0), (0, -w)]
        self.collision.append(self.polygon("physics_wall", x0 * TILE, base * TILE, points))

    def raise_to(self, height):
        """Makes the map `height` tiles high: a column whose top cell is solid (a
        ceiling, a wall) goes on up to the new top; open air stays open."""
        old = self.height
        if height <= old:
            return
        self.height = height

        def solid_top(x):
            return self.solid.get((x, old - 1)) in ("ground", "wall")

        x = 0
        while x < self.width:
            if not solid_top(x):
                x += 1
                continue
            theme, x0 = self.cell_theme[(x, old - 1)], x
            while x < self.width and solid_top(x) and self.cell_theme[(x, old - 1)] == theme:
                x += 1
            self.wall(x0, x, old, height, theme)

    def corner(self, x, row, right):
        """A solid triangle in the upper corner of a cell, where a wall meets the ceiling."""
        self._fill(x, row, "corner_right" if right else "corner_left")
        top = (row + 1) * TILE
        points = [(0, 0), (TILE, 0), (TILE, TILE)] if right else [(0, 0), (TILE, 0), (0, TILE)]
        self.collision.append(self.polygon("physics_wall", x * TILE, top, points))

    def wall_rect(self, x, y, w, h):
        self.collision.append(self.rect("physics_wall", x, y, w, h))

    def boundary(self, x, y, w=16, h=128, points=None):
        """Keeps enemies from walking off a ledge: a rectangle, or a polygon."""
        if points:
            self.collision.append(self.polygon("npc_boundary", x, y, points))
        else:
            self.collision.append(self.rect("npc_boundary", x, y, w, h))

    # --------------------------------------------------------------- objects (px, lower left)
    def rect(self, type_, x, y, w, h, name="", properties=None):
        return {"type": type_, "name": name, "x": x, "y": y, "w": w, "h": h,
                "properties": properties or {}}

    def polygon(self, type_, x, y, points, name="", properties=None, kind="polygon"):
        """points relative to (x, y), in Tiled's frame: y grows downwards."""
        return {"type": type_, "name": name, "x": x, "y": y, "w": 0, "h": 0,
                "properties": properties or {}, "points": points, "kind": kind}

    def place(self, type_, x, y, w, h, name="", **properties):
        self.placements.append(self.rect(type_, x, y, w, h, name, properties))

    def entity(self, type_, x, y, w, h, name="", properties=None):
        self.entities.append(self.rect(type_, x, y, w, h, name, properties))

    def trigger(self, x, w, h, name, target, event, **extra):
        """A contact area (lower left at x on the ground) sending the user event once
        to the object of this name, wherever it is."""
        properties = {
            "@TriggerComponent#targetName": target,
            "@TriggerComponent#scope": "Global",
            "@TriggerComponent#customUserEventEnter": event,
            "@TriggerComponent#executeOn": "Contact",
            "@TriggerComponent#maxExecutes": "1",
        }
        properties.update({"@TriggerComponent#" + key: value for key, value in extra.items()})
        self.entity("Trigger", x, GROUND * TILE, w, h, name, properties)

    def lift(self, x, y, rise, name=""):
        """A lift riding up `rise` px from (x, y), its deck's middle, and down again."""
        self.entities.append(self.polygon("Lift", x, y, [(0, 0), (0, -rise)], name,
                                          kind="polyline"))

    def scenery(self, type_, column, row=GROUND, name=""):
        """A scenery object (sky, clouds, parallax rows and places) at a cell's corner."""
        self.entities.append(self.rect(type_, column * TILE, row * TILE, 16, 16, name))

    def scenery_gate(self, biotope, column, ceiling):
        """Where the biotope begins: the robot passing the column, anywhere from the
        ground to the ceiling row, switches the sky (and parallax) to the biotope's."""
        self.entity("SceneryGate" + biotope.capitalize(), column * TILE, GROUND * TILE, 64,
                    (ceiling - GROUND) * TILE)

    def sign(self, type_, column, row=GROUND):
        """A signpost standing on the ground with its post at the cell's middle."""
        self.entities.append(self.rect(type_, column * TILE + TILE // 2, row * TILE, 16, 64))

    def chest(self, column, row=GROUND, rare=False, also=()):
        """A chest standing on the ground with its middle at the cell's middle; it throws
        out "chest_common" loot, a rare one "chest_rare" loot, and one roll of each table
        named in `also` besides."""
        tables = ["chest_rare" if rare else "chest_common", *also]
        slots = "<" + ", ".join("{1, %s}" % table for table in tables) + ">"
        standard = slots == "<{1, chest_common}>"
        properties = None if standard else {"@ChestSpawnLootComponent#lootSlots": slots}
        self.entity("Chest", column * TILE + TILE // 2, row * TILE, 48, 48, "", properties)

    def actor(self, column, row=GROUND):
        self.place("Actor", column * TILE + 8, row * TILE, 48, 112, "player_start")

    def merchant(self, column, row=GROUND, offers=None):
        """A merchant's place; `offers`, its store ids, fix what it sells
        (else it draws four offers from what the robot can buy)."""
        properties = {}
        if offers:
            properties["@MerchantComponent#initialItems"] = "<%s>" % ", ".join(
                '"%s"' % offer for offer in offers)
        self.place("Merchant", column * TILE, row * TILE, 96, 160, **properties)

    def champion(self, column, row=GROUND, chance="0.25"):
        self.place("Spawn_Champion", column * TILE, row * TILE, 64, 112, spawn_chance=chance)

    def hidden_place(self, type_, x, y, w, h):
        """A placement the level builder reads but no entity is made of."""
        self.placements.append(dict(self.rect(type_, x, y, w, h), hidden=True))

    def ground_area(self, x0, x1, row=GROUND, rows=3):
        self.hidden_place("GenericSpawnAreaGround", x0 * TILE, row * TILE, (x1 - x0) * TILE,
                          rows * TILE)

    def air_area(self, x0, x1, row0, row1):
        self.hidden_place("GenericSpawnAreaAir", x0 * TILE, row0 * TILE, (x1 - x0) * TILE,
                          (row1 - row0) * TILE)

    def brawler(self, column, row=GROUND, chance=None):
        self.entity("Brawler", column * TILE, row * TILE, 64, 112, "",
                    {"spawn_chance": chance} if chance else None)

    def drhover(self, column, row, chance=None):
        self.entity("DrHover", column * TILE, row * TILE, 64, 64, "",
                    {"spawn_chance": chance} if chance else None)

    def hades(self, column, row=GROUND, chance=None):
        self.entity("Hades", column * TILE, row * TILE, 48, 80, "",
                    {"spawn_chance": chance} if chance else None)

    def hercules(self, column, row=GROUND, chance=None):
        self.entity("Hercules", column * TILE, row * TILE, 64, 112, "",
                    {"spawn_chance": chance} if chance else None)

    def odin(self, column, row, chance=None):
        """An odin hovering with its middle at the cell's corner."""
        self.entity("Odin", column * TILE, row * TILE, 64, 64, "",
                    {"spawn_chance": chance} if chance else None)

    def pit(self, x0, x1, left_top=GROUND, right_top=GROUND):
        """A gap down to the world's floor, with boundaries on both edges."""
        self.ground(x0, x1, FLOOR)
        self.boundary(x0 * TILE - 16, left_top * TILE)
        self.boundary(x1 * TILE, right_top * TILE)

    # --------------------------------------------------------------- decoration
    def deco(self, layer, x, row, slot, theme=None, flips=0):
        layer[(x, row)] = gid(theme or self.column_theme[x], slot, flips)

    def back_span(self, x0, x1, row0, row1, theme=None):
        """Back wall wherever the terrain does not hide it completely."""
        for x in range(x0, x1):
            for row in range(row0, row1):
                if self.solid.get((x, row)) not in ("ground", "wall"):
                    self.deco(self.back, x, row, BACK, theme)

    def surface_row(self, x):
        """The first empty row above the ground of a column."""
        row = 0
        while (x, row) in self.solid and self.solid[(x, row)] == "ground":
            row += 1
        return row

    def grass(self, every=3, seed=0):
        """Front decoration on the tops of ground and platforms."""
        for (x, row), kind in sorted(self.solid.items()):
            above = (x, row + 1)
            if kind not in ("ground", "platform") or above in self.solid or above in self.front:
                continue
            if hash01(x, row, 40 + seed) * every >= 1:
                continue
            theme = self.cell_theme[(x, row)]
            if theme in THEMES:
                slot = FRONT_B if hash01(x, row, 41) > 0.7 else FRONT_A
                if theme != "outskirts":
                    slot = FRONT_B
                self.deco(self.front, x, row + 1, slot, theme)

    def hanging(self, x0, x1, row, theme=None, every=2, slot=FRONT_A):
        """Front decoration hanging from a ceiling whose lowest row is `row`."""
        for x in range(x0, x1):
            if hash01(x, row, 42) * every < 1:
                self.deco(self.front, x, row - 1, slot, theme)

    # --------------------------------------------------------------- tiles
    def terrain_tiles(self):
        tiles = {}

        def empty(x, row):
            if x < 0 or x >= self.width:
                return False  # the next map's ground continues there
            return (x, row) not in self.solid or self.solid[(x, row)] not in ("ground", "wall")

        for (x, row), kind in self.solid.items():
            theme = self.cell_theme[(x, row)]
            variant = hash01(x, row, 30)
            if kind == "ramp_up":
                tiles[(x, row)] = gid(theme, RAMP)
            elif kind == "ramp_down":
                tiles[(x, row)] = gid(theme, RAMP, FLIP_H)
            elif kind == "corner_left":
                tiles[(x, row)] = gid(theme, RAMP, FLIP_H | FLIP_V)
            elif kind == "corner_right":
                tiles[(x, row)] = gid(theme, RAMP, FLIP_V)
            elif kind == "wall":
                tiles[(x, row)] = gid(theme, WALL)
            elif kind == "platform":
                left = self.solid.get((x - 1, row)) != "platform"
                right = self.solid.get((x + 1, row)) != "platform"
                if left and not right:
                    tiles[(x, row)] = gid(theme, PLATFORM_LEFT)
                elif right and not left:
                    tiles[(x, row)] = gid(theme, PLATFORM_LEFT, FLIP_H)
                else:
                    tiles[(x, row)] = gid(theme, PLATFORM)
            else:
                above = self.solid.get((x, row + 1))
                covered = above in ("ground", "wall", "ramp_up", "ramp_down")
                left, right = empty(x - 1, row), empty(x + 1, row)
                if not covered:
                    if left and not right:
                        tiles[(x, row)] = gid(theme, TOP_LEFT)
                    elif right and not left:
                        tiles[(x, row)] = gid(theme, TOP_LEFT, FLIP_H)
                    else:
                        tiles[(x, row)] = gid(theme, TOP_ALT if variant > 0.8 else TOP)
                elif left and not right:
                    tiles[(x, row)] = gid(theme, SIDE_LEFT)
                elif right and not left:
                    tiles[(x, row)] = gid(theme, SIDE_LEFT, FLIP_H)
                else:
                    slot = FILL_ALT if variant > 0.85 else FILL
                    # Earth and rock look the same mirrored: fewer repeats.
                    flips = FLIP_H if theme in ("outskirts", "caverns") and \
                        hash01(x, row, 31) > 0.5 else 0
                    tiles[(x, row)] = gid(theme, slot, flips)
        return tiles

    def grid(self, cells):
        """Cell values top row first, as Tiled stores them."""
        return [cells.get((x, row), 0) for row in range(self.height - 1, -1, -1)
                for x in range(self.width)]


def tile_data(values):
    raw = struct.pack("<%dI" % len(values), *values)
    return base64.b64encode(zlib.compress(raw, 9)).decode("ascii")


def object_xml(obj, object_id, map_height_px):
    """One object element; positions go from the upward frame to Tiled's downward one."""
    attributes = [("id", str(object_id))]
    if obj["name"]:
        attributes.append(("name", obj["name"]))
    attributes.append(("type", obj["type"]))
    attributes.append(("x", str(obj["x"])))
    if "points" in obj:
        attributes.append(("y", str(map_height_px - obj["y"])))
    else:
        attributes.append(("y", str(map_height_px - obj["y"] - obj["h"])))
        attributes.append(("width", str(obj["w"])))
        attributes.append(("height", str(obj["h"])))
    if obj.get("hidden"):
        attributes.append(("visible", "0"))
    text = "  <object " + " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attributes)
    children = []
    if obj["properties"]:
        children.append("   <properties>")
        for key in sorted(obj["properties"]):
            children.append("    <property name=%s value=%s/>" % (
                quoteattr(key), quoteattr(str(obj["properties"][key]))))
        children.append("   </properties>")
    if "points" in obj:
        children.append("   <%s points=%s/>" % (obj.get("kind", "polygon"), quoteattr(
            " ".join("%d,%d" % point for point in obj["points"]))))
    if not children:
        return text + "/>"
    return text + ">\n" + "\n".join(children) + "\n  </object>"


def write_level(level):
    height_px = level.height * TILE
    level.collision.append(level.rect("physics_ground_floor", 0, 0, level.width * TILE,
                                      FLOOR * TILE))
    terrain = level.terrain_tiles()
    layers = [("back <BackObjects5>", level.back), ("terrain <BehindActionLayers>", terrain),
              ("collision", level.collision), ("placements <Merchant>", level.placements),
              ("entities <Mobs>", level.entities), ("front <FrontObjects>", level.front)]
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down"'
        ' width="%d" height="%d" tilewidth="%d" tileheight="%d" infinite="0" nextlayerid="%d"'
        ' nextobjectid="%d">' % (level.width, level.height, TILE, TILE, len(layers) + 1,
                                 1 + len(level.collision) + len(level.placements) +
                                 len(level.entities)),
        ' <tileset firstgid="1" name="levels" tilewidth="%d" tileheight="%d" tilecount="%d"'
        ' columns="%d">' % (TILE, TILE, COLUMNS * COLUMNS, COLUMNS),
        '  <image source="%s" width="%d" height="%d"/>' % (
            os.path.relpath(TILESET_IMAGE, MAP_FOLDER), COLUMNS * TILE, COLUMNS * TILE),
        ' </tileset>',
    ]
    object_id = 1
    manifest = {"width": level.width, "height": level.height, "tileWidth": TILE,
                "layers": [], "cells": {}, "objects": {}, "joins": level.joins}
    for layer_id, (name, content) in enumerate(layers, 1):
        manifest["layers"].append(name)
        if isinstance(content, dict):
            lines.append(' <layer id="%d" name=%s width="%d" height="%d">' % (
                layer_id, quoteattr(name), level.width, level.height))
            lines.append('  <data encoding="base64" compression="zlib">')
            lines.append('   ' + tile_data(level.grid(content)))
            lines.append('  </data>')
            lines.append(' </layer>')
            manifest["cells"][name] = len(content)
        else:
            lines.append(' <objectgroup id="%d" name=%s>' % (layer_id, quoteattr(name)))
            for obj in content:
                lines.append(object_xml(obj, object_id, height_px))
                object_id += 1
                manifest["objects"][obj["type"]] = manifest["objects"].get(obj["type"], 0) + 1
            lines.append(' </objectgroup>')
    lines.append('</map>')
    path = os.path.join(ROOT, MAP_FOLDER, level.name + ".tmx")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")
    return manifest


# ----------------------------------------------------------------------------- the maps

def entrance():
    """The world's first map: its left wall, and a sign to the start."""
    m = Level("entrance", 16, "outskirts")
    m.joins["left"] = False
    m.wall(0, 2, 0, HEIGHT)
    m.ground(2, 16, GROUND)
    for x in range(3, 9):
        m.deco(m.back, x, GROUND, BACK)
    m.deco(m.back, 10, GROUND, BACK_A)
    m.deco(m.back, 13, GROUND, SPECIAL)
    m.deco(m.back, 6, GROUND + 1, BACK_A)
    m.scenery("Sky", 3)
    m.scenery("Clouds", 4)
    m.scenery("ParallaxGroups", 5)
    # Every world begins here: a chest for the robot that looks back first, with
    # a second weapon and its ammunition, so that every run has one to switch to.
    m.chest(11, also=["first_weapon", "ammo"])
    m.grass()
    return m


# What the start's merchant sells: a pack of ammunition and a small repair
# kit, cheap enough for the scrap of the first kill, and two cheap items.
FIRST_SHOP = ["ammo.small", "healorb.small", "Lead Boots", "Rusty Knuckles"]


def start():
    """Where the robot starts: a hill with a ramp, a pit, platforms and a shop."""
    m = Level("start", 48, "outskirts")
    m.ground(0, 6, GROUND)
    m.ramp(6, 3, GROUND)
    m.ground(9, 15, GROUND + 3)
    m.ground(15, 18, GROUND + 1)
    m.pit(18, 21, left_top=GROUND + 1)
    # The first climb of the way: out of the pit no wall is higher than two
    # tiles, which a held jump clears and a tapped one does not (a step on the
    # left, a tap high, breaks its three tiles); the sign before it says so.
    m.ground(18, 19, FLOOR + 1)
    m.sign("SignJump", 16, GROUND + 1)
    m.ground(21, 40, GROUND)
    m.platform(23, 26, GROUND + 2)
    m.platform(27, 30, GROUND + 4)
    m.ground(40, 42, GROUND + 2)
    m.ground(42, 48, GROUND)
    # A wedge at the hill's edge: enemies on the hill stay there.
    m.boundary(15 * TILE - 32, (GROUND + 3) * TILE, points=[(0, 0), (32, 0), (32, -96)])
    m.actor(2)
    # Circuits of earlier runs buy upgrades before the way starts.
    m.entity("UpgradeMerchant", 4 * TILE, GROUND * TILE, 72, 112, "upgrade_terminal")
    # The first shop of a run sells what the fight before it pays for: the
    # brawler on the way always stands there, and every kill leaves scrap
    # enough for the cheapest of these.
    m.merchant(33, offers=FIRST_SHOP)
    m.ground_area(21, 30)
    m.air_area(30, 46, GROUND + 4, GROUND + 10)
    m.brawler(36)
    m.brawler(25)
    m.hades(38)
    for x in range(1, 5):
        m.deco(m.back, x, GROUND, BACK)
    m.deco(m.back, 5, GROUND, SPECIAL)
    for x, slot in ((11, BACK_A), (13, BACK_B), (31, BACK_A), (38, BACK_A), (45, BACK_B)):
        m.deco(m.back, x, m.surface_row(x), slot)
    for x in range(43, 47):
        m.deco(m.back, x, GROUND, BACK)
    # Where the outskirts' parallax group puts its rows.
    m.scenery("ParallaxPlace", 0, GROUND, "hills_far")
    m.scenery("ParallaxPlace", 2, GROUND, "hills_near")
    m.grass()
    return m


# Columns of the way in behind a building's or a cave's mouth before its gate
# changes the sky, and of the way out from the gate that brings the outskirts'
# sky back to the open ground: the sky shows only over the open outskirts,
# which must be out of view whenever another sky is up. The camera shows half
# a 1920 px screen beside the robot, and the mouse pulls it a quarter of that
# further: 1200 px, and a little for the robot's width and the camera's lag.
INSIDE_BEFORE_GATE = 20


def outskirts_to(name, theme, ceiling_at):
    """From the open outskirts into a building or a cave; its sky comes at the
    end of the way in, where the open sky is out of view."""
    mouth = 5
    width = mouth + INSIDE_BEFORE_GATE + 1
    m = Level(name, width, "outskirts")
    m.theme(mouth, width, theme)
    m.ground(0, width, GROUND)
    m.wall(mouth, width, ceiling_at, HEIGHT)
    m.back_span(mouth, width, GROUND, ceiling_at)
    m.deco(m.back, 8, GROUND + 1, BACK_A)
    m.deco(m.back, 2, GROUND, BACK_A, "outskirts")
    m.hanging(mouth + 1, width, ceiling_at)
    m.sign({"factory": "SignFactory", "caverns": "SignCaverns"}[theme], 3)
    m.scenery_gate(theme, width - 1, ceiling_at)
    if theme == "factory":
        m.scenery("Chimneys", 0)
    m.grass()
    return m


def factory(name, width):
    m = Level(name, width, "factory")
    m.wall(0, width, 16, HEIGHT)
    return m


def factory_finish(m):
    m.back_span(0, m.width, FLOOR, 16)
    for x in range(2, m.width - 1, 7):
        row = m.surface_row(x) + 3
        if (x, row) not in m.solid and row < 15:
            m.deco(m.back, x, row, BACK_A)
    for x in range(5, m.width - 1, 9):
        for row in range(m.surface_row(x), 16):
            if (x, row) not in m.solid:
                m.deco(m.back, x, row, BACK_B)
    m.hanging(0, m.width, 16, every=5)
    m.grass(every=6)
    return m


def factory_a():
    """Two pits, one with a stepping platform, and a raised block."""
    m = factory("factory_a", 40)
    m.ground(0, 8, GROUND)
    m.pit(8, 11)
    m.ground(11, 20, GROUND)
    m.platform(13, 17, GROUND + 3)
    m.ground(20, 24, GROUND + 2)
    m.ground(24, 27, GROUND)
    m.pit(27, 31)
    m.platform(28, 30, GROUND + 2)
    m.ground(31, 40, GROUND)
    m.platform(33, 37, GROUND + 4)
    m.brawler(15)
    m.brawler(35, chance="0.6")
    m.drhover(29, 10)
    m.hades(22, GROUND + 2, chance="0.7")
    m.ground_area(11, 20)
    m.ground_area(31, 40)
    m.air_area(24, 38, 9, 15)
    m.deco(m.back, 22, GROUND + 2, SPECIAL)
    # The way on is shut until the robot steps on the plate before the door.
    m.entity("Door", 38 * TILE, GROUND * TILE, 64, 256, "factory_a_gate")
    m.trigger(32 * TILE, 128, 128, "factory_a_plate", "factory_a_gate", "open_door")
    return factory_finish(m)


def factory_b():
    """A raised hall with a catwalk, a wide chasm with a stepping stone, a shop."""
    m = factory("factory_b", 44)
    m.ground(0, 6, GROUND)
    m.ramp(6, 3, GROUND)
    m.ground(9, 16, GROUND + 3)
    m.platform(11, 15, GROUND + 7)
    m.ramp(16, 3, GROUND, up=False)
    # A level tile at the ramp's foot: from the chasm the robot jumps onto it
    # and walks up, where the bare slope would slide it back.
    m.ground(19, 20, GROUND)
    m.pit(20, 26)
    m.platform(22, 24, GROUND + 1)
    m.ground(26, 44, GROUND)
    m.merchant(36)
    m.chest(13, GROUND + 3)
    m.champion(30)
    m.brawler(28, chance="0.7")
    m.brawler(41, chance="0.7")
    m.drhover(12, GROUND + 9)
    m.ground_area(26, 35)
    m.air_area(18, 28, 8, 14)
    m.deco(m.back, 33, GROUND, SPECIAL)
    return factory_finish(m)


def factory_c():
    """A ledge too high to jump to, reached by a teleporter."""
    m = factory("factory_c", 36)
    m.ground(0, 14, GROUND)
    m.pit(14, 17)
    m.ground(17, 36, GROUND)
    m.wall(22, 30, 9, 11)
    m.entity("Teleporter", 8 * TILE, GROUND * TILE, 96, 128, "factory_c_teleporter",
             {"@TeleportToTargetComponent#targetName": "factory_c_ledge"})
    m.entity("TeleportTarget", 25 * TILE, 11 * TILE, 96, 128, "factory_c_ledge")
    m.champion(27, 11, chance="0.5")
    # The reward for finding the teleporter.
    m.chest(29, 11, rare=True)
    m.drhover(19, 10, chance="0.8")
    m.brawler(32)
    m.hercules(20)
    m.ground_area(17, 36)
    m.air_area(17, 34, 12, 15)
    return factory_finish(m)


def factory_d():
    """Steps up and down over a barrier, a pit and two platforms."""
    m = factory("factory_d", 38)
    m.ground(0, 5, GROUND)
    m.ramp(5, 2, GROUND)
    m.ground(7, 12, GROUND + 2)
    m.pit(12, 15, left_top=GROUND + 2)
    m.ground(15, 18, GROUND)
    m.ground(18, 20, GROUND + 2)
    m.ground(20, 22, GROUND + 4)
    m.ground(22, 24, GROUND + 2)
    m.ground(24, 30, GROUND)
    m.pit(30, 33)
    m.ground(33, 38, GROUND)
    m.platform(26, 30, GROUND + 3)
    m.platform(31, 34, GROUND + 6)
    m.champion(26)
    m.brawler(16)
    m.brawler(35, chance="0.6")
    m.drhover(28, 11)
    # Past the pit the robot wakes a spawner that fills the ground beyond the
    # steps; a tower at the far end shoots homing missiles; a jump pad on the
    # raised block helps over the pit.
    m.trigger(15 * TILE, 128, 256, "factory_d_ambush", "factory_d_spawner", "spawn_start")
    m.entity("EnemySpawnPoint", 27 * TILE, GROUND * TILE, 16, 16, "factory_d_spawner")
    m.entity("Tower", 36 * TILE, GROUND * TILE, 64, 96, "factory_d_tower")
    m.entity("JumpPad", 10 * TILE, (GROUND + 2) * TILE, 128, 16, "factory_d_pad")
    m.odin(9, GROUND + 7)
    m.ground_area(24, 30)
    m.ground_area(33, 38)
    m.air_area(24, 36, 10, 15)
    m.deco(m.back, 21, GROUND + 4, SPECIAL)
    return factory_finish(m)


def cavern(name, width):
    return Level(name, width, "caverns")


def cavern_finish(m, ceilings):
    """ceilings: (x0, x1, lowest row) spans of rock hanging from the top."""
    for x0, x1, row in ceilings:
        m.wall(x0, x1, row, HEIGHT)
        m.back_span(x0, x1, 1, row)
        m.hanging(x0, x1, row, every=2)
    for x in range(3, m.width - 1, 6):
        row = m.surface_row(x)
        if (x, row) not in m.solid:
            m.deco(m.back, x, row, BACK_A if hash01(x, 0, 50) > 0.5 else BACK_B)
    m.grass(every=4)
    return m


def caverns_a():
    """A hump with ramps, a low tunnel, a pit and two ledges."""
    m = cavern("caverns_a", 40)
    m.ground(0, 7, GROUND)
    m.ramp(7, 2, GROUND)
    m.ground(9, 14, GROUND + 2)
    m.ramp(14, 2, GROUND, up=False)
    m.ground(16, 22, GROUND)
    m.pit(22, 25)
    m.ground(25, 40, GROUND)
    m.platform(28, 31, GROUND + 3)
    m.platform(33, 36, GROUND + 5)
    m.boundary(9 * TILE, (GROUND + 2) * TILE, points=[(0, 0), (24, 0), (0, -96)])
    m.champion(34)
    m.chest(11, GROUND + 2)
    m.brawler(18)
    m.brawler(37, chance="0.7")
    m.hades(30)
    m.ground_area(25, 40)
    m.air_area(26, 38, 10, 14)
    return cavern_finish(m, [(0, 16, 15), (16, 22, 12), (22, 40, 15)])


def caverns_b():
    """A wide chasm crossed on three stepping stones, a shop behind it."""
    m = cavern("caverns_b", 44)
    m.ground(0, 8, GROUND)
    m.pit(8, 20)
    m.platform(10, 12, GROUND + 1)
    m.platform(14, 16, GROUND + 2)
    m.platform(17, 19, GROUND + 1)
    m.ground(20, 44, GROUND)
    m.merchant(30)
    m.drhover(14, GROUND + 6, chance="0.8")
    m.brawler(38)
    m.air_area(8, 20, 8, 14)
    m.ground_area(20, 28)
    # Drones come out over the chasm once the robot nears its edge.
    m.trigger(5 * TILE, 128, 256, "caverns_b_edge", "caverns_b_drones", "spawn_start")
    m.entity("DroneSpawnPoint", 14 * TILE, (GROUND + 6) * TILE, 16, 16, "caverns_b_drones")
    return cavern_finish(m, [(0, 44, 16)])


def caverns_c():
    """A low passage into a tall chamber with a hill and a high ledge."""
    m = cavern("caverns_c", 36)
    m.ground(0, 12, GROUND)
    m.ramp(12, 3, GROUND)
    m.ground(15, 21, GROUND + 3)
    m.platform(17, 20, GROUND + 7)
    m.ramp(21, 3, GROUND, up=False)
    m.ground(24, 28, GROUND)
    m.pit(28, 31)
    m.ground(31, 36, GROUND)
    m.brawler(16, GROUND + 3)
    m.brawler(33, chance="0.5")
    m.chest(34, rare=True)
    m.drhover(22, 12)
    # Up to the ledge's height and down again, for ever.
    m.lift(25 * TILE, GROUND * TILE + 12, (GROUND + 7) * TILE - GROUND * TILE, "caverns_c_lift")
    m.ground_area(0, 12)
    m.air_area(14, 26, 12, 16)
    return cavern_finish(m, [(0, 12, 10), (12, 26, 17), (26, 36, 11)])


def between(name, left, right, left_ceiling, right_ceiling):
    """A short passage from one inside to another."""
    m = Level(name, 10, left)
    m.theme(5, 10, right)
    m.ground(0, 10, GROUND)
    for x0, x1, row in ((0, 5, left_ceiling), (5, 10, right_ceiling)):
        m.wall(x0, x1, row, HEIGHT)
        m.back_span(x0, x1, GROUND, row)
        m.hanging(x0, x1, row, every=3)
    m.deco(m.back, 4, GROUND + 2, BACK_A)
    m.scenery_gate(right, 5, right_ceiling)
    m.grass(every=3)
    return m


# What the last shop before the bosses sells: repairs for what the way cost
# (the small one cheap enough for the scrap of a few kills), ammunition and
# armour.
LAST_SHOP = ["healorb.small", "healorb.medium", "ammo.medium", "Lead Boots"]


def arena_gate():
    """The last shop before the boss. Roofed from its first column: from the
    factory or the caverns their sky is up here, which must show over no open
    ground. The arena's sky comes at the end of the way in, where the open
    outskirts a world may lead in from are out of view."""
    gate = INSIDE_BEFORE_GATE
    width = gate + 11
    m = Level("arena_gate", width, "arena")
    m.ground(0, width, GROUND)
    m.wall(0, width, 12, HEIGHT)
    m.back_span(0, width, GROUND, 12)
    m.deco(m.back, gate + 6, GROUND + 3, BACK_A)
    m.deco(m.back, gate + 2, GROUND, BACK_B)
    m.deco(m.back, gate + 9, GROUND, BACK_B)
    m.merchant(gate + 4, offers=LAST_SHOP)
    # Two repairs on the way to the hall, whatever the robot spent: a
    # newcomer walks into the boss with the health it has room for.
    for column in (gate + 7, gate + 8):
        m.entity("HealOrbLarge", column * TILE, GROUND * TILE, 16, 16, "arena_gate_repair")
    m.sign("SignArena", 1)
    m.scenery_gate("arena", gate, 12)
    m.hanging(0, width, 12, every=2)
    m.grass(every=2)
    return m


def hall(name, width, height):
    """A boss's closed hall: the floor, walls two tiles thick on both sides
    above the door openings, a ceiling two tiles below the top with rounded
    corners and the back wall behind it all."""
    m = Level(name, width, "arena", height=height)
    top = height - 2
    m.ground(0, width, GROUND)
    m.wall(0, 2, GROUND + 4, height)
    m.wall(width - 2, width, GROUND + 4, height)
    m.wall(2, width - 2, top, height)
    m.corner(2, top - 1, right=False)
    m.corner(width - 3, top - 1, right=True)
    m.back_span(0, width, GROUND, top)
    return m


def keep_out(m):
    """Closes the door openings at both ends of the hall `m` to the enemies:
    an npc boundary from the floor to the wall over each, at the map's edge
    outside the door. The robot passes; an enemy that chased it to the hall
    stays outside and does not fight beside the boss, with the doors open
    before the wake-up or after the boss's death."""
    for x in (0, m.width * TILE - 16):
        m.boundary(x, GROUND * TILE, h=4 * TILE)


def arena():
    """The guardian's hall: doors on both sides, about 2000 px of air above the
    floor for its jumps and drops, and no platforms. While the guardian
    fights, the camera holds the whole hall in view (hall_view)."""
    width = HALL_VIEW_WIDTH
    m = hall("arena", width, WORLD_HEIGHT)
    keep_out(m)
    top = WORLD_HEIGHT - 2
    for x in (6, width - 7):
        for row in range(GROUND, top):
            m.deco(m.back, x, row, BACK_B)
    m.deco(m.back, width // 2, GROUND + 16, BACK_A)
    m.hanging(3, width - 3, top, every=3)
    m.grass(every=3)
    floor = GROUND * TILE
    # Open until the guardian shuts them at its wake-up; it opens them when it dies.
    for column in (1, width - 2):
        m.entity("Door", column * TILE, floor, 64, 256, "arena_door",
                 {"@DoorComponent#isOpen": "true", "@SpineGraphicsComponent#animation": "opened"})
    m.entity("ArenaBound", 2 * TILE, floor, 16, 16, "arena_bound_left")
    m.entity("ArenaBound", (width - 2) * TILE - 16, floor, 16, 16, "arena_bound_right")
    # From the floor to the ceiling, as in the other halls.
    m.trigger(6 * TILE, 128, (top - GROUND) * TILE, "arena_wakeup", "guardian", "wakeup",
              allowedFixtures="<ACTOR>")
    hall_view(m, "arena_view", "HallViewGuardian", 6)
    m.entity("Guardian", 15 * TILE, floor, 192, 256, "guardian", {
        "@GuardianBehaviourComponent#leftAreaBoundaryObject": "arena_bound_left",
        "@GuardianBehaviourComponent#rightAreaBoundaryObject": "arena_bound_right",
        "@GuardianBehaviourComponent#boundaryDoorObjectName": "arena_door",
    })
    return m


def boss_hall(name, width, height, boss, door, platforms=None, wakeup=8):
    """A closed hall like the guardian's: walls on both sides with a door in
    each (open until its boss shuts them at its wake-up, and again when it
    dies; closed to the enemies all the while: keep_out), a ceiling,
    platforms ([(x0, x1, row)], by default two five tiles up) and the
    trigger that wakes the boss when the robot has come in (at column
    `wakeup`)."""
    m = hall(name, width, height)
    keep_out(m)
    top = height - 2
    for x0, x1, row in platforms or [(5, 9, GROUND + 5), (width - 9, width - 5, GROUND + 5)]:
        m.platform(x0, x1, row)
    for x in (10, width - 11):
        for row in range(GROUND, top):
            m.deco(m.back, x, row, BACK_B)
    m.hanging(3, width - 3, top, every=3)
    m.grass(every=3)
    for column in (1, width - 2):
        m.entity("Door", column * TILE, GROUND * TILE, 64, 256, door,
                 {"@DoorComponent#isOpen": "true", "@SpineGraphicsComponent#animation": "opened"})
    # From the floor to the ceiling: a robot that jumps from the platform
    # before it must not pass over it and leave the boss asleep.
    m.trigger(wakeup * TILE, 128, (top - GROUND) * TILE, name + "_wakeup", boss, "wakeup",
              allowedFixtures="<ACTOR>")
    return m


# ----------------------------------------------------------------------------- hall views

# The boss halls whose camera holds still while their boss fights: a robot
# at either door and a boss anywhere in the hall are in one 1280 x 720 view
# of the whole hall. Such a hall is no wider than HALL_VIEW_WIDTH tiles.
HALL_VIEW_WIDTH = 22
# The view's middle stands this high over the floor: in 720 px the floor
# stands clear of the boss's health bar at the bottom of the screen, and a
# robot's double jump off the floor, or its jump off a platform two tiles
# up, stays in the view.
HALL_VIEW_HEIGHT = 256


def hall_view(m, name, push, wakeup_column):
    """The place the camera looks at in the hall `m` (its middle, named
    `name`), the area a step before the boss's wake-up trigger that hands the
    camera to it (by making the entity `push`, which names that place), and
    the areas outside the two doors that give the camera back to the robot
    when it leaves the hall."""
    assert m.width <= HALL_VIEW_WIDTH, m.name
    floor = GROUND * TILE
    m.entity("HallView", m.width * TILE // 2, floor + HALL_VIEW_HEIGHT, 16, 16, name)
    m.entity("HallViewGate", (wakeup_column - 1) * TILE, floor, 64, 4 * TILE, "",
             {"@SpawnOnContactComponent#entityId": "[%s]" % push})
    for column in (0, m.width - 1):
        m.entity("HallViewGate", column * TILE, floor, 64, 4 * TILE, "",
                 {"@SpawnOnContactComponent#entityId": "[HallViewRobot]"})


# The world height the quarrow hovers at while it fights: 320 px above its
# hall's floor, inside every 720 px view that follows the robot in the hall
# (its low ceiling keeps the robot, and so the view, from rising past it).
QUARROW_HEIGHT = GROUND * TILE + 320


def quarrow_arena():
    """The quarrow's hall: the flying boss follows the robot at QUARROW_HEIGHT
    between the hall's two ArenaBound objects, in reach of its claw and in view;
    the hall is no higher than its fight needs."""
    m = boss_hall("arena_quarrow", 34, 16, "quarrow", "quarrow_door")
    floor = GROUND * TILE
    m.entity("ArenaBound", 4 * TILE, floor, 16, 16, "quarrow_bound_left")
    m.entity("ArenaBound", 30 * TILE, floor, 16, 16, "quarrow_bound_right")
    m.entity("Quarrow", 24 * TILE, QUARROW_HEIGHT, 16, 16, "quarrow", {
        "@QuarrowBehaviourComponent#followOffset": "(0, %d)" % QUARROW_HEIGHT,
        "@QuarrowBehaviourComponent#activateOnWakeupObjects": "<quarrow_door>",
    })
    return m


def league_arena():
    """The league boss's hall: it stands at the far end and fires across it,
    over a platform two tiles up; behind it a robot that jumped over it has
    room to stand by the door. The camera holds the whole hall in view while
    it fights (hall_view)."""
    width = HALL_VIEW_WIDTH
    m = boss_hall("arena_league", width, HEIGHT, "league", "league_door",
                  platforms=[(7, 12, GROUND + 2)], wakeup=7)
    hall_view(m, "league_view", "HallViewLeague", 7)
    m.entity("League", (width - 6) * TILE, GROUND * TILE, 150, 180, "league", {
        "@LeagueBehaviourComponent#activateOnWakeupObjects": "<league_door>",
    })
    return m


def voice_arena():
    """The voice boss's hall before the guardian's: doors on both sides, a
    bare floor, four spots it teleports between (two over the floor, two high
    in the air) and a trigger a few steps in. While it fights, the camera
    holds the whole hall in view (hall_view).

    The hall has no platforms: the boss's shield ring goes with it onto the
    robot wherever the robot stands, and a ring there would cut into a
    platform over or beside the robot; its lasers glide on the floor under
    the boss, which over a platform would be the platform's top, hanging in
    the air beyond its ends."""
    width = HALL_VIEW_WIDTH
    m = hall("voice_arena", width, 26)
    top = 24
    for x in (6, width - 7):
        for row in range(GROUND, top):
            m.deco(m.back, x, row, BACK_B)
    m.deco(m.back, width // 2, GROUND + 10, BACK_A)
    m.hanging(3, width - 3, top, every=4)
    m.grass(every=3)
    floor = GROUND * TILE
    # Open until the boss shuts them at its wake-up; it opens them when it dies.
    for column in (1, width - 2):
        m.entity("Door", column * TILE, floor, 64, 256, "voice_door",
                 {"@DoorComponent#isOpen": "true", "@SpineGraphicsComponent#animation": "opened"})
    # It hovers half a tile over the floor or three tiles higher; its
    # orbital lasers look for the floor below it. At 1280 x 720 the view of
    # the hall (hall_view) puts the HUD's panel over its left 412 px: every
    # spot lies right of that by more than the boss's raised arms reach
    # (168 px, the storm's) and its shield ring (124 px).
    for column, row in ((9.5, GROUND), (width - 9, GROUND), (11, GROUND + 3), (width - 6, GROUND + 3)):
        m.entity("VoiceSpot", int(column * TILE), row * TILE + 32, 16, 16, "voice_spot")
    # From the floor to the ceiling, as in the other halls.
    m.trigger(8 * TILE, 128, (top - GROUND) * TILE, "voice_wakeup", "voice", "wakeup",
              allowedFixtures="<ACTOR>")
    hall_view(m, "voice_view", "HallViewVoice", 8)
    m.entity("Voice", (width - 9) * TILE, floor + 32, 96, 200, "voice")
    return m


def exit_map():
    """Out of the arena into the open, to the level goal and the world's right
    wall. The outskirts' sky comes back at the way out's first column, while
    the open ground at its end is still out of view."""
    mouth = INSIDE_BEFORE_GATE + 1
    width = mouth + 10
    m = Level("exit", width, "arena")
    m.joins["right"] = False
    m.theme(mouth, width, "outskirts")
    m.ground(0, width, GROUND)
    m.wall(width - 2, width, 0, HEIGHT)
    m.wall(0, mouth, 12, HEIGHT)
    m.back_span(0, mouth, GROUND, 12)
    m.deco(m.back, mouth - 2, GROUND + 3, SPECIAL)
    m.deco(m.back, mouth + 2, GROUND, BACK_A)
    for x in range(mouth + 5, mouth + 8):
        m.deco(m.back, x, GROUND, BACK)
    m.scenery_gate("outskirts", 0, 12)
    m.entity("LevelGoal", (mouth + 4) * TILE, GROUND * TILE, 128, 256, "level_goal", {
        "@TriggerComponent#customUserEventEnter": "win_event",
        "@TriggerComponent#scope": "User",
        "@TriggerComponent#executeOn": "Contact",
        "@TriggerComponent#allowedFixtures": "<ACTOR>",
        "@TriggerComponent#maxExecutes": "1",
    })
    m.grass()
    return m


def menu():
    """The main menu's background: hills and a factory, walled on both sides."""
    m = Level("menu", 32, "outskirts")
    m.joins = {"left": False, "right": False}
    m.theme(18, 32, "factory")
    m.wall(0, 1, 0, HEIGHT)
    m.ground(1, 5, GROUND)
    m.ramp(5, 3, GROUND)
    m.ground(8, 12, GROUND + 3)
    m.ramp(12, 3, GROUND, up=False)
    m.ground(15, 31, GROUND)
    m.wall(31, 32, 0, HEIGHT)
    m.wall(20, 31, 11, 13)
    m.platform(24, 28, GROUND + 3)
    m.back_span(20, 31, GROUND, 11)
    m.deco(m.back, 22, GROUND + 3, BACK_A)
    m.deco(m.back, 28, GROUND + 3, BACK_A)
    m.deco(m.back, 21, GROUND, SPECIAL, "factory")
    for x in range(2, 5):
        m.deco(m.back, x, GROUND, BACK)
    m.deco(m.back, 10, GROUND + 3, BACK_A)
    m.scenery("Sky", 2)
    m.scenery("Clouds", 3)
    m.scenery("HillsFar", 1)
    m.scenery("Chimneys", 18)
    m.grass()
    return m


def levels():
    return [entrance(), start(), outskirts_to("outskirts_to_factory", "factory", 9),
            outskirts_to("outskirts_to_caverns", "caverns", 12), factory_a(), factory_b(),
            factory_c(), factory_d(), caverns_a(), caverns_b(), caverns_c(),
            between("factory_to_caverns", "factory", "caverns", 16, 13),
            between("caverns_to_factory", "caverns", "factory", 13, 16), arena_gate(), arena(),
            exit_map(), menu(), quarrow_arena(), league_arena(), voice_arena()]


# ============================================================================= world.toml

def path_of(name):
    return "%s/%s.tmx" % (MAP_FOLDER, name)


def world_toml():
    def maps(*names):
        return "[" + ", ".join('"%s"' % path_of(n) for n in names) + "]"

    transitions = [("", "outskirts", "entrance"), ("outskirts", "factory", "outskirts_to_factory"),
                   ("outskirts", "caverns", "outskirts_to_caverns"),
                   ("factory", "caverns", "factory_to_caverns"),
                   ("caverns", "factory", "caverns_to_factory"),
                   ("outskirts", "arena", "arena_gate"), ("factory", "arena", "arena_gate"),
                   ("caverns", "arena", "arena_gate"), ("arena", "", "exit")]
    text = """# The worlds of the game, written by scripts/make_maps.py.
# A world runs from its start to its end through its points of interest (poi);
# before each, maps of the biotopes named in its fill are drawn until the
# filler reaches the poi's position (pixels). Where the group changes, the
# transition between the two groups is placed. Maps are 64 px per tile.

[[biotope]]
name = "start"
group = "outskirts"
type = "linear"
maps = %s

[[biotope]]
name = "factory"
group = "factory"
type = "random"
maps = %s

[[biotope]]
name = "caverns"
group = "caverns"
type = "random"
maps = %s

[[biotope]]
name = "arena"
group = "arena"
type = "linear"
maps = %s

[[biotope]]
name = "menu"
group = "menu"
type = "linear"
maps = %s

# The halls of the quarrow, the league boss and the voice boss, on the way
# to the guardian.
[[biotope]]
name = "arena_quarrow"
group = "arena"
type = "linear"
maps = %s

[[biotope]]
name = "arena_league"
group = "arena"
type = "linear"
maps = %s

[[biotope]]
name = "voice_arena"
group = "arena"
type = "linear"
maps = %s
""" % (maps("start"), maps("factory_a", "factory_b", "factory_c", "factory_d"),
       maps("caverns_a", "caverns_b", "caverns_c"), maps("arena"), maps("menu"),
       maps("arena_quarrow"), maps("arena_league"), maps("voice_arena"))
    for source, target, name in transitions:
        text += '\n[[transitions.list]]\nfrom = "%s"\nto = "%s"\nmap = "%s"\n' % (
            source, target, path_of(name))
    text += """
# Behind the main menu: one map, no start or end.
[menu_world]
seed = 1
[[menu_world.biotopes]]
biotope = "menu"

# The first game: the same short way every time, through the factory.
[firstrun]
seed = 20240601
merchantMinDist = 2500
merchantMaxDist = 5000
[[firstrun.poi]]
biotope = "start"
position = 0
[[firstrun.poi]]
biotope = "arena"
position = 4000
fill = ["factory_short"]
[[firstrun.biotopes]]
biotope = "factory"
name = "factory_short"
minLength = 2000
maxLength = 3000

# Every later game: a fresh seed, through the factory and the caverns. A
# stretch of the factory is two of its maps, one of the caverns one of its
# maps: either way no stretch runs out of maps before the arenas. The halls
# of the quarrow, the league boss and the voice boss come right before the
# guardian's.
[default]
seed = 0
merchantMinDist = 3000
merchantMaxDist = 6000
[[default.poi]]
biotope = "start"
position = 0
[[default.poi]]
biotope = "arena_quarrow"
position = 9000
fill = ["factory_run", "caverns_run"]
[[default.poi]]
biotope = "arena_league"
position = 0
[[default.poi]]
biotope = "voice_arena"
position = 0
[[default.poi]]
biotope = "arena"
position = 0
[[default.biotopes]]
biotope = "factory"
name = "factory_run"
minLength = 2900
maxLength = 4500
[[default.biotopes]]
biotope = "caverns"
name = "caverns_run"
minLength = 1000
maxLength = 2000
"""
    path = os.path.join(ROOT, "assets/config/world.toml")
    with open(path, "w") as out:
        out.write(text)


# ============================================================================= preview

def preview(folder, tileset_size, tileset, level, scale=4):
    """A picture of the map at 1/scale with its objects outlined."""
    w, h = level.width * TILE // scale, level.height * TILE // scale
    pixels = bytearray(w * h * 4)
    for i in range(0, len(pixels), 4):
        pixels[i:i + 4] = bytes((120, 170, 220, 255))

    def blit(value, cx, crow):
        index = (value & 0x1FFFFFFF) - 1
        ox, oy = (index % COLUMNS) * TILE, (index // COLUMNS) * TILE
        top = (level.height - 1 - crow) * TILE
        for py in range(0, TILE, scale):
            for px in range(0, TILE, scale):
                sx, sy = px, py
                if value & 0x20000000:
                    sx, sy = sy, sx
                if value & FLIP_H:
                    sx = TILE - 1 - sx
                if value & FLIP_V:
                    sy = TILE - 1 - sy
                si = ((oy + sy) * tileset_size + ox + sx) * 4
                if tileset[si + 3] == 0:
                    continue
                di = (((top + py) // scale) * w + (cx * TILE + px) // scale) * 4
                pixels[di:di + 4] = tileset[si:si + 4]

    for layer in (level.back, level.terrain_tiles(), level.front):
        for (x, row), value in sorted(layer.items()):
            blit(value, x, row)
    colors = {"physics_wall": (255, 255, 255), "npc_boundary": (255, 0, 255),
              "physics_ground_floor": (0, 0, 0)}
    for obj in level.collision + level.placements + level.entities:
        color = colors.get(obj["type"], (255, 230, 0))
        if "points" in obj:
            xs = [obj["x"] + px for px, _ in obj["points"]]
            ys = [obj["y"] - py for _, py in obj["points"]]
            box = (min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys))
        else:
            box = (obj["x"], obj["y"], obj["w"], obj["h"])
        x0, x1 = box[0] // scale, min(w - 1, (box[0] + box[2]) // scale)
        y0 = h - 1 - min(h - 1, (box[1] + box[3]) // scale)
        y1 = h - 1 - box[1] // scale
        for x in range(max(0, x0), x1 + 1):
            for y in (y0, y1):
                pixels[(y * w + x) * 4:(y * w + x) * 4 + 3] = bytes(color)
        for y in range(max(0, y0), y1 + 1):
            for x in (x0, x1):
                if 0 <= x < w:
                    pixels[(y * w + x) * 4:(y * w + x) * 4 + 3] = bytes(color)
    write_png(os.path.join(folder, level.name + ".png"), w, h, pixels)


def main():
    size, tileset = draw_tileset()
    write_png(os.path.join(ROOT, TILESET_IMAGE), size, size, tileset)
    manifest = {}
    all_levels = levels()
    for level in all_levels:
        level.raise_to(WORLD_HEIGHT)
        manifest[path_of(level.name)] = write_level(level)
    world_toml()
    data = os.path.join(ROOT, "tests/scenebuilders/biotope/data")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "shipped_maps.json"), "w") as out:
        # The tiles the collision has to match: whole cells, the solid top of
        # platforms, and 45 degree slopes (the solid half of the cell).
        shapes = {"full": [TOP, TOP_LEFT, TOP_ALT, FILL, FILL_ALT, SIDE_LEFT, WALL],
                  "platform": [PLATFORM_LEFT, PLATFORM], "slope": [RAMP]}
        tiles = {kind: [gid(theme, slot) for theme in THEMES for slot in slots]
                 for kind, slots in shapes.items()}
        json.dump({"tileset": {"image": TILESET_IMAGE, "width": size, "height": size,
                               "tileCount": COLUMNS * COLUMNS, "platformThickness":
                                   PLATFORM_THICKNESS, "tiles": tiles},
                   "maps": manifest}, out, indent=1, sort_keys=True)
        out.write("\n")
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        for level in all_levels:
            preview(sys.argv[2], size, tileset, level)


if __name__ == "__main__":
    main()
