#!/usr/bin/env python3
"""Draws the program's icons, tool bitmaps and pictures.

Writes RGBA PNG files into resources/images/ (or the folder given as the first argument):
each icon at 16, 32 and 48 pixels as NAME-16.png, NAME-32.png, NAME-48.png, each tool
bitmap at 16 x 16 as NAME.png and at 32 x 32 as NAME@2x.png, and each picture at 32 x 32 as
NAME.png. The files are
committed; run this again only when the drawing below changes.

Every picture is drawn on a grid of 16 units, so edges fall on whole pixels at each size;
shapes are smoothed by sampling each pixel 4 x 4 times.
"""
import os
import struct
import sys
import zlib

SAMPLES = 4

# Colours as (red, green, blue, alpha).
OUTLINE = (64, 64, 64, 255)
PAPER = (255, 255, 255, 255)
FOLD = (208, 208, 208, 255)
TEXT_LINE = (176, 176, 176, 255)
WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)
ARROW = (24, 64, 160, 255)
FOLDER = (240, 196, 64, 255)
FOLDER_DARK = (176, 128, 24, 255)
STAR = (250, 204, 20, 255)
STAR_EDGE = (168, 120, 0, 255)
PLUS = (32, 150, 48, 255)
HELP = (24, 64, 200, 255)
ERASE = None   # takes away what lies below
HALO = (255, 255, 255, 150)   # behind the dark edges of the tool bitmaps

# The numbered blocks repeat four colours, so neighbouring blocks always differ.
BAND = {
    "000": (40, 96, 200, 255),
    "001": (32, 150, 72, 255),
    "002": (224, 120, 24, 255),
    "003": (150, 56, 168, 255),
    "TVO": (200, 40, 40, 255),
    "DOS": (56, 56, 56, 255),
}

# A 3 x 5 pixel font for the few characters the pictures need.
FONT = {
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", ".##", "..#", "###"],
    "9": ["###", "#.#", "###", "..#", "###"],
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "O": ["###", "#.#", "#.#", "#.#", "###"],
    "S": ["###", "#..", "###", "..#", "###"],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
    "Z": ["###", "..#", ".#.", "#..", "###"],
}


class Canvas:
    def __init__(self, size):
        self.size = size
        self.unit = size / 16.0
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]

    def _blend(self, x, y, colour, coverage):
        if coverage <= 0:
            return
        if colour is None:
            r, g, b, a = self.px[y][x]
            self.px[y][x] = (r, g, b, a * (1 - coverage))
            return
        r, g, b, a = colour
        a = a / 255.0 * coverage
        dr, dg, db, da = self.px[y][x]
        out = a + da * (1 - a)
        if out <= 0:
            return
        mix = lambda s, d: (s * a + d * da * (1 - a)) / out
        self.px[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), out)

    def halo(self, colour=HALO):
        """Puts colour behind the clear pixels around the dark ones, so that dark lines and
        letters keep an edge on a dark ground as well as on a light one."""
        def dark(x, y):
            r, g, b, a = self.px[y][x]
            return a > 0.5 and (max(r, g, b) + min(r, g, b)) / 2 < 110
        near = []
        for y in range(self.size):
            for x in range(self.size):
                if self.px[y][x][3] >= 0.5:
                    continue
                if any(dark(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)
                       if 0 <= x + dx < self.size and 0 <= y + dy < self.size):
                    near.append((x, y))
        hr, hg, hb, ha = colour
        ha /= 255.0
        for x, y in near:
            r, g, b, a = self.px[y][x]
            out = a + ha * (1 - a)
            mix = lambda s, h: (s * a + h * ha * (1 - a)) / out
            self.px[y][x] = (mix(r, hr), mix(g, hg), mix(b, hb), out)

    def shape(self, inside, box, colour):
        """Fills the points of box (in units) for which inside(x, y) holds."""
        u = self.unit
        x0 = max(0, int(box[0] * u))
        y0 = max(0, int(box[1] * u))
        x1 = min(self.size, int(box[2] * u + 0.999))
        y1 = min(self.size, int(box[3] * u + 0.999))
        step = 1.0 / SAMPLES
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside((px + (sx + 0.5) * step) / u, (py + (sy + 0.5) * step) / u):
                            hits += 1
                self._blend(px, py, colour, hits / (SAMPLES * SAMPLES))

    def rect(self, x0, y0, x1, y1, colour):
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, (x0, y0, x1, y1), colour)

    def poly(self, points, colour):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y):
            hit = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit

        self.shape(inside, (min(xs), min(ys), max(xs), max(ys)), colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        self.shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1,
                   (cx - rx, cy - ry, cx + rx, cy + ry), colour)

    def line(self, x0, y0, x1, y1, width, colour):
        dx, dy = x1 - x0, y1 - y0
        length = (dx * dx + dy * dy) ** 0.5
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.poly([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], colour)

    def text(self, x, y, chars, colour, scale=1.0):
        for n, ch in enumerate(chars):
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == "#":
                        left = x + (n * 4 + col) * scale
                        top = y + row * scale
                        self.rect(left, top, left + scale, top + scale, colour)

    def png(self):
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            for r, g, b, a in row:
                raw += bytes((round(r), round(g), round(b), round(a * 255)))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def thin(c):
    """The width of a one-pixel line, in units."""
    return 1.0 / c.unit


def page(c, left, top, right, bottom, fold):
    """A sheet of paper with its top right corner folded down."""
    t = thin(c)
    c.poly([(left, top), (right - fold, top), (right, top + fold), (right, bottom), (left, bottom)], OUTLINE)
    c.poly([(left + t, top + t), (right - fold, top + t), (right - t, top + fold),
            (right - t, bottom - t), (left + t, bottom - t)], PAPER)
    c.poly([(right - fold, top), (right - fold, top + fold), (right, top + fold)], OUTLINE)
    c.poly([(right - fold + t, top + 2 * t), (right - fold + t, top + fold - t),
            (right - 2 * t, top + fold - t)], FOLD)


def block_icon(c, label):
    """A page with a coloured band naming the block."""
    t = thin(c)
    page(c, 1, 0, 15, 16, 4)
    for y in (3, 5):
        c.rect(3, y, 10, y + t, TEXT_LINE)
    c.rect(3, 7, 13, 7 + t, TEXT_LINE)
    c.rect(1 + t, 9, 15 - t, 16 - t, BAND[label])
    c.text(3, 10, label, WHITE)


def main_icon(c):
    """A page cut into three pieces that drift apart."""
    t = thin(c)
    pieces = [(0, 0, 5, BAND["000"]), (1, 6, 10, BAND["001"]), (2, 11, 16, BAND["002"])]
    for shift, top, bottom, colour in pieces:
        left, right = shift, 14 + shift
        fold = 3 if top == 0 else 0
        page(c, left, top, right, bottom, fold)
        c.rect(left + t, bottom - 1.5, right - t, bottom - t, colour)
        c.rect(left + 2, top + 2, right - 2 - fold, top + 2 + t, TEXT_LINE)
    # The cuts, drawn as scissors' dashes beside the gaps.
    for y in (5.5, 10.5):
        for x in (0, 2):
            c.rect(x, y - t / 2, x + 1, y + t / 2, OUTLINE)


def folder(c, left, top, right, bottom):
    t = thin(c)
    c.poly([(left, top + 1), (left + 4, top + 1), (left + 5, top + 2), (right, top + 2),
            (right, bottom), (left, bottom)], FOLDER_DARK)
    c.poly([(left + t, top + 1 + t), (left + 4 - t, top + 1 + t), (left + 5 - t, top + 2 + t),
            (right - t, top + 2 + t), (right - t, bottom - t), (left + t, bottom - t)], FOLDER)
    c.rect(left + t, top + 4, right - t, top + 4 + t, FOLDER_DARK)


def star(c, cx, cy, r, fill=STAR, edge=STAR_EDGE):
    import math
    outer = []
    inner = []
    for i in range(10):
        angle = math.pi / 2 + i * math.pi / 5
        radius = r if i % 2 == 0 else r * 0.45
        outer.append((cx + radius * math.cos(angle), cy - radius * math.sin(angle)))
        radius -= thin(c) * 1.3
        inner.append((cx + radius * math.cos(angle), cy - radius * math.sin(angle)))
    c.poly(outer, edge)
    c.poly(inner, fill)


def plus(c, cx, cy, r, colour):
    w = 1.0
    c.rect(cx - r, cy - w, cx + r, cy + w, WHITE)
    c.rect(cx - w, cy - r, cx + w, cy + r, WHITE)
    c.rect(cx - r + 0.5, cy - w / 2, cx + r - 0.5, cy + w / 2, colour)
    c.rect(cx - w / 2, cy - r + 0.5, cx + w / 2, cy + r - 0.5, colour)


def sort_arrow(c, down=True):
    c.rect(11.5, 2, 13.5, 11, ARROW)
    c.poly([(9, 10), (16, 10), (12.5, 14.5)], ARROW)


def sort_bitmap(c, first, second):
    first(c, 1, 1)
    second(c, 1, 9)
    sort_arrow(c)


def letter(ch):
    return lambda c, x, y: c.text(x + 2, y + 1, ch, BLACK)


def mini_page(colour):
    def draw(c, x, y):
        t = thin(c)
        c.rect(x + 1, y, x + 8, y + 6, OUTLINE)
        c.rect(x + 1 + t, y + t, x + 8 - t, y + 6 - t, PAPER)
        c.rect(x + 1 + t, y + 3, x + 8 - t, y + 6 - t, colour)
    return draw


def bar(length):
    def draw(c, x, y):
        c.rect(x, y + 1, x + length, y + 5, OUTLINE)
        c.rect(x + thin(c), y + 1 + thin(c), x + length - thin(c), y + 5 - thin(c), BAND["001"])
    return draw


def day(ch):
    def draw(c, x, y):
        t = thin(c)
        y -= 1
        c.rect(x, y, x + 7, y + 8, OUTLINE)
        c.rect(x + t, y + t, x + 7 - t, y + 8 - t, PAPER)
        c.rect(x + t, y + t, x + 7 - t, y + 2, BAND["TVO"])
        c.text(x + 2, y + 2, ch, BLACK)
    return draw


def desktop(c, screen, extra):
    t = thin(c)
    c.rect(1, 1, 15, 12, OUTLINE)
    c.rect(1 + t, 1 + t, 15 - t, 12 - t, (192, 192, 192, 255))
    c.rect(2, 2, 14, 11, screen)
    c.rect(6, 12, 10, 14, OUTLINE)
    c.rect(4, 14, 12, 15, OUTLINE)
    extra(c)


def taskbar(c):
    c.rect(2, 9.5, 14, 11, (192, 192, 192, 255))
    c.rect(2.5, 9.75, 4.5, 10.75, PLUS)


def window(c):
    c.rect(5, 3.5, 12, 8.5, WHITE)
    c.rect(5, 3.5, 12, 5, (0, 0, 128, 255))


def icons_on_screen(c):
    c.rect(3, 3, 5, 5, WHITE)
    c.rect(3, 6, 5, 8, STAR)
    c.rect(2, 9.5, 14, 11, (192, 192, 192, 255))


def whats_this(c):
    t = thin(c)
    arrow = [(1, 1), (1, 12), (3.6, 9.6), (5.4, 13.6), (7, 12.9), (5.3, 9), (8.6, 9)]
    c.poly(arrow, BLACK)
    inset = [(1 + t, 1 + 2.4 * t), (1 + t, 12 - 2.6 * t), (3.8, 9.1), (5.6, 13.0), (6.4, 12.6),
             (4.6, 8.6), (8.6 - 2.4 * t, 9 - t)]
    c.poly(inset, WHITE)
    # The question mark.
    c.ellipse(12, 4.5, 3, 3, HELP)
    c.ellipse(12, 4.5, 1.4, 1.4, ERASE)
    c.rect(8.9, 4.5, 12, 8, ERASE)
    c.rect(11, 7, 13, 10, HELP)
    c.rect(11, 11.5, 13, 13.5, HELP)


# The 32 pixel pictures that head the pages of the settings dialog.

STEEL = (200, 204, 212, 255)
STEEL_DARK = (136, 140, 152, 255)
WOOD = (196, 132, 64, 255)
GREY = (192, 192, 192, 255)
TITLE = (0, 0, 128, 255)


def shade(colour, factor):
    """The colour made lighter (factor above 1) or darker (below 1)."""
    r, g, b, a = colour
    if factor >= 1:
        mix = lambda v: v + (255 - v) * (factor - 1)
    else:
        mix = lambda v: v * factor
    return (round(mix(r)), round(mix(g)), round(mix(b)), a)


def taper(c, x0, y0, x1, y1, w0, w1, colour, edge=OUTLINE):
    """A bar from one point to another, w0 wide at the first and w1 at the second, with a
    one-pixel edge around it."""
    t = thin(c)
    dx, dy = x1 - x0, y1 - y0
    length = (dx * dx + dy * dy) ** 0.5
    ux, uy = dx / length, dy / length

    def outline(grow):
        ax, ay = x0 - ux * grow, y0 - uy * grow
        bx, by = x1 + ux * grow, y1 + uy * grow
        h0, h1 = w0 / 2 + grow, w1 / 2 + grow
        return [(ax - uy * h0, ay + ux * h0), (bx - uy * h1, by + ux * h1),
                (bx + uy * h1, by - ux * h1), (ax + uy * h0, ay - ux * h0)]

    c.poly(outline(t), edge)
    c.poly(outline(0), colour)


def rod(c, x0, y0, x1, y1, width, colour, edge=OUTLINE):
    """A straight bar from one point to another with a one-pixel edge around it."""
    taper(c, x0, y0, x1, y1, width, width, colour, edge)


def ring(c, cx, cy, outer, inner, colour):
    c.shape(lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer,
            (cx - outer, cy - outer, cx + outer, cy + outer), colour)


def hammer(c, x0, y0, x1, y1):
    """A hammer from its handle's end (x0, y0) to the middle of its head (x1, y1)."""
    rod(c, x0, y0, x1, y1, 1.5, WOOD)
    dx, dy = x1 - x0, y1 - y0
    length = (dx * dx + dy * dy) ** 0.5
    ux, uy = dx / length, dy / length
    # The head lies across the handle's end: a broad face on the left, a narrow claw on the right.
    taper(c, x1 + uy * 3.2, y1 - ux * 3.2, x1 - uy * 3.6, y1 + ux * 3.6, 2.6, 1.4, STEEL_DARK)
    taper(c, x1 + uy * 2.7, y1 - ux * 2.7 - 0.5, x1 - uy * 2.8, y1 + ux * 2.8 - 0.5, 0.8, 0.4,
          STEEL, STEEL)


def screwdriver(c, x0, y0, x1, y1, handle):
    """A screwdriver from its handle's end (x0, y0) to its blade's tip (x1, y1)."""
    mx, my = x0 + (x1 - x0) * 0.45, y0 + (y1 - y0) * 0.45
    taper(c, mx, my, x1, y1, 0.9, 0.6, STEEL)
    rod(c, x0, y0, mx, my, 2.2, handle)
    rod(c, x0 + (mx - x0) * 0.2, y0 + (my - y0) * 0.2, mx, my, 0.5, shade(handle, 1.3),
        shade(handle, 1.3))


def tools_picture(c):
    folder(c, 0.5, 0.5, 15.5, 12)
    screwdriver(c, 9.5, 15.5, 8.5, 6, BAND["TVO"])
    screwdriver(c, 14.5, 15.2, 12.5, 5.5, BAND["000"])
    hammer(c, 3, 15.5, 5, 5)


def view_picture(c):
    t = thin(c)
    folder(c, 0.5, 0.5, 14, 11)
    c.rect(4.5, 5.5, 15.5, 15, OUTLINE)
    c.rect(4.5 + t, 5.5 + t, 15.5 - t, 15 - t, GREY)
    c.rect(5 + t, 6 + t, 15 - t, 8, TITLE)
    c.rect(12.5, 6.5, 14, 7.5, GREY)
    c.rect(5 + t, 8.5, 15 - t, 14.5 - t, WHITE)
    c.rect(5 + t, 8.5, 15 - t, 8.5 + t, STEEL_DARK)


def cube(c, cx, top, s, colour):
    """A cube seen from above at an angle: its top corner at (cx, top), its faces 2 s wide."""
    t = thin(c)
    left, right, mid, low = cx - s, cx + s, top + s / 2, top + s
    c.poly([(cx, top), (right, mid), (cx, low), (left, mid)], shade(colour, 1.45))
    c.poly([(left, mid), (cx, low), (cx, low + s), (left, mid + s)], colour)
    c.poly([(cx, low), (right, mid), (right, mid + s), (cx, low + s)], shade(colour, 0.7))
    for a, b in [((cx, top), (right, mid)), ((right, mid), (right, mid + s)),
                 ((right, mid + s), (cx, low + s)), ((cx, low + s), (left, mid + s)),
                 ((left, mid + s), (left, mid)), ((left, mid), (cx, top)),
                 ((left, mid), (cx, low)), ((cx, low), (right, mid)), ((cx, low), (cx, low + s))]:
        c.line(a[0], a[1], b[0], b[1], t, OUTLINE)


def startup_picture(c):
    s = 3.75
    cube(c, 8 - s, 1 + 1.5 * s, s, BAND["000"])
    cube(c, 8 + s, 1 + 1.5 * s, s, BAND["001"])
    cube(c, 8, 1, s, BAND["TVO"])


def scissors(c, px, py):
    """Open scissors pointing left, their pivot at (px, py)."""
    t = thin(c)
    handle = BAND["TVO"]
    for sign in (1, -1):
        # Each half crosses at the pivot: its shank reaches right to a ring, its blade left.
        cx, cy = px + 3.2, py - sign * 3.1
        rod(c, px, py, cx - 1.2, cy + sign * 1.2, 1.2, handle)
        ring(c, cx, cy, 2.3, 0.8, OUTLINE)
        ring(c, cx, cy, 2.3 - t, 0.8 + t * 0.6, handle)
    for sign in (1, -1):
        taper(c, px + 0.6, py - sign * 0.2, px - 5.6, py + sign * 2.3, 1.6, 0.2, STEEL)
        c.line(px - 0.2, py + sign * 0.1, px - 4.6, py + sign * 1.8, 0.5, WHITE)
    c.ellipse(px, py, 0.75, 0.75, OUTLINE)
    c.ellipse(px, py, 0.3, 0.3, STEEL)


def split_picture(c):
    t = thin(c)
    page(c, 0.5, 0.5, 11, 15.5, 3.5)
    for y in (3, 5):
        c.rect(2.5, y, 6.5, y + t, TEXT_LINE)
    for y in (7, 12):
        c.rect(2.5, y, 5, y + t, TEXT_LINE)
    c.rect(2.5, 14, 9, 14 + t, TEXT_LINE)
    # The cut still to come runs across the page to the blades.
    for x in (1.5, 3.5, 5.5, 7.5):
        c.rect(x, 9.5, x + 1, 9.5 + t, OUTLINE)
    scissors(c, 10.5, 9.75)


ICONS = {
    "MAINICON": main_icon,
    "MAINICON000": lambda c: block_icon(c, "000"),
    "MAINICON001": lambda c: block_icon(c, "001"),
    "MAINICON002": lambda c: block_icon(c, "002"),
    "MAINICON003": lambda c: block_icon(c, "003"),
    "MAINICONTVO": lambda c: block_icon(c, "TVO"),
    "MAINICONDOS": lambda c: block_icon(c, "DOS"),
}

BITMAPS = {
    "TB_AZ": lambda c: sort_bitmap(c, letter("A"), letter("Z")),
    "TB_ZA": lambda c: sort_bitmap(c, letter("Z"), letter("A")),
    "TB_NEW_FOLDER": lambda c: (folder(c, 0.5, 3, 13, 14), star(c, 12.5, 3.5, 3.4)),
    "TB_FAVORITES": lambda c: (folder(c, 0.5, 2, 14, 13), star(c, 11, 10.5, 4.5, STAR, (120, 70, 0, 255))),
    "TB_ADD_TO_FAVORITES": lambda c: (star(c, 7, 8, 6.5), plus(c, 12.5, 12.5, 3.5, PLUS)),
    "TB_WHATS_THIS": whats_this,
    "TB_DESKTOP2K": lambda c: desktop(c, (58, 110, 165, 255), taskbar),
    "TB_DESKTOP98": lambda c: desktop(c, (0, 128, 128, 255), window),
    "TB_DESKTOP95": lambda c: desktop(c, (0, 128, 128, 255), icons_on_screen),
    "TB_BY_TYPE_AZ": lambda c: sort_bitmap(c, mini_page(BAND["000"]), mini_page(BAND["002"])),
    "TB_BY_TYPE_ZA": lambda c: sort_bitmap(c, mini_page(BAND["002"]), mini_page(BAND["000"])),
    "TB_BY_SIZE_AZ": lambda c: sort_bitmap(c, bar(4), bar(9)),
    "TB_BY_SIZE_ZA": lambda c: sort_bitmap(c, bar(9), bar(4)),
    "TB_BY_DATE_AZ": lambda c: sort_bitmap(c, day("1"), day("9")),
    "TB_BY_DATE_ZA": lambda c: sort_bitmap(c, day("9"), day("1")),
}

PICTURES = {
    "SETS_TOOLS": tools_picture,
    "SETS_VIEW": view_picture,
    "SETS_STARTUP": startup_picture,
    "SETS_SPLIT": split_picture,
}

ICON_SIZES = (16, 32, 48)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "images")
    os.makedirs(out, exist_ok=True)
    for name, draw in ICONS.items():
        for size in ICON_SIZES:
            c = Canvas(size)
            draw(c)
            with open(os.path.join(out, "%s-%d.png" % (name, size)), "wb") as f:
                f.write(c.png())
    # Tool bitmaps at 16 pixels and, for screens of twice the density, at 32 (NAME@2x.png).
    for name, draw in BITMAPS.items():
        for size, suffix in ((16, ""), (32, "@2x")):
            c = Canvas(size)
            draw(c)
            c.halo()
            with open(os.path.join(out, name + suffix + ".png"), "wb") as f:
                f.write(c.png())
    for name, draw in PICTURES.items():
        c = Canvas(32)
        draw(c)
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(c.png())


if __name__ == "__main__":
    main()
