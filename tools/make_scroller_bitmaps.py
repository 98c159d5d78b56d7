#!/usr/bin/env python3
"""Draws the six 13 x 12 scroller button bitmaps of the tab set.

Writes 16-colour indexed PNG files into resources/controls/ (or the folder
given as the first argument). The files are committed; run this again only
when the drawing below changes.
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 13, 12

# The standard 16-colour palette; the bitmaps use four of its entries.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0x80, 0x80, 0x80),
    (0xC0, 0xC0, 0xC0), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, DARK, FACE, WHITE = 0, 7, 8, 15

# The left-pointing chevron as (row, first column, last column).
LEFT_CHEVRON = [(2, 7, 7), (3, 6, 8), (4, 5, 7), (5, 4, 6), (6, 5, 7), (7, 6, 8), (8, 7, 7)]


def chevron(pointing_left):
    pixels = []
    for row, first, last in LEFT_CHEVRON:
        for col in range(first, last + 1):
            pixels.append((col if pointing_left else WIDTH - 1 - col, row))
    return pixels


def raised():
    img = [[FACE] * WIDTH for _ in range(HEIGHT)]
    for x in range(WIDTH - 1):
        img[0][x] = WHITE
    for y in range(HEIGHT - 1):
        img[y][0] = WHITE
    for x in range(1, WIDTH - 1):
        img[HEIGHT - 2][x] = DARK
    for y in range(1, HEIGHT - 1):
        img[y][WIDTH - 2] = DARK
    for x in range(WIDTH):
        img[HEIGHT - 1][x] = BLACK
    for y in range(HEIGHT):
        img[y][WIDTH - 1] = BLACK
    return img


def sunken():
    img = [[FACE] * WIDTH for _ in range(HEIGHT)]
    for x in range(WIDTH - 1):
        img[0][x] = BLACK
    for y in range(HEIGHT - 1):
        img[y][0] = BLACK
    for x in range(1, WIDTH - 2):
        img[1][x] = DARK
    for y in range(1, HEIGHT - 2):
        img[y][1] = DARK
    for x in range(WIDTH):
        img[HEIGHT - 1][x] = WHITE
    for y in range(HEIGHT):
        img[y][WIDTH - 1] = WHITE
    return img


def put(img, pixels, colour, dx=0, dy=0):
    for x, y in pixels:
        img[y + dy][x + dx] = colour
    return img


def bitmaps():
    result = {}
    for side, left in (("LEFT", True), ("RIGHT", False)):
        shape = chevron(left)
        result["TALVOSB" + side] = put(raised(), shape, BLACK)
        result["TALVOSB" + side + "DN"] = put(sunken(), shape, BLACK, 1, 1)
        disabled = put(raised(), shape, WHITE, 1, 1)
        result["TALVOSB" + side + "DIS"] = put(disabled, shape, DARK)
    return result


def png(img):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b""
    for row in img:
        padded = row + [0] * (len(row) % 2)
        raw += b"\0" + bytes((padded[i] << 4) | padded[i + 1] for i in range(0, len(padded), 2))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 4, 3, 0, 0, 0)
    plte = b"".join(bytes(c) for c in PALETTE)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", plte)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "controls")
    for name, img in bitmaps().items():
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png(img))


if __name__ == "__main__":
    main()
