#!/usr/bin/env python3
"""Draws the station's pictures into statics/ (maze banner, logo, four heading arrows).

Plain Python (zlib only), so it runs anywhere: python3 tools/make_statics.py
"""
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "statics")


class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [[bg for _ in range(w)] for _ in range(h)]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1)):
                row[x] = c

    def fill(self, inside, c, ss=4):
        """Paints the pixels whose area `inside(x, y)` covers, blending at the edges."""
        for y in range(self.h):
            for x in range(self.w):
                hits = sum(inside(x + (i + 0.5) / ss, y + (j + 0.5) / ss)
                           for i in range(ss) for j in range(ss))
                if hits:
                    a = hits / (ss * ss)
                    old = self.px[y][x]
                    self.px[y][x] = tuple(round(o * (1 - a) + n * a) for o, n in zip(old, c))

    def save(self, name):
        raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(png)


RED = (220, 20, 20)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
BLUE = (30, 90, 200)
GREEN = (0, 200, 0)
GREY = (236, 236, 236)


def maze_banner():
    # A strip of maze in the maze pictures' colours: red walls on black, green goal squares.
    c = Canvas(301, 61, BLACK)
    rng = random.Random(16)
    cell, wall = 15, 3
    cols, rows = 20, 4
    for r in range(rows + 1):
        for col in range(cols):
            if r in (0, rows) or rng.random() < 0.45:
                c.rect(col * cell, r * cell, col * cell + cell + wall, r * cell + wall, RED)
    for col in range(cols + 1):
        for r in range(rows):
            if col in (0, cols) or rng.random() < 0.35:
                c.rect(col * cell, r * cell, col * cell + wall, r * cell + cell + wall, RED)
    for col, r in ((9, 1), (10, 1), (9, 2), (10, 2)):
        c.rect(col * cell + 5, r * cell + 5, col * cell + 13, r * cell + 13, GREEN)
    c.save("maze.png")


def logo():
    # A small robot seen from above inside a maze corner.
    c = Canvas(211, 101, WHITE)
    c.rect(0, 0, 211, 8, RED)
    c.rect(0, 0, 8, 101, RED)
    c.rect(0, 93, 211, 101, RED)
    c.rect(203, 0, 211, 101, RED)
    c.rect(70, 8, 78, 60, RED)
    c.rect(140, 40, 148, 93, RED)
    c.fill(lambda x, y: ((x - 105) / 30) ** 2 + ((y - 55) / 24) ** 2 <= 1, BLUE)
    c.fill(lambda x, y: ((x - 128) / 6) ** 2 + ((y - 55) / 6) ** 2 <= 1, (250, 220, 0))
    c.rect(92, 28, 112, 34, BLACK)
    c.rect(92, 76, 112, 82, BLACK)
    c.rect(30, 70, 45, 85, GREEN)
    c.save("logo.png")


def arrow(name, direction):
    # Heading picture: a blue arrow on the indicator's light grey.
    size = 120

    def inside(x, y):
        # Arrow pointing up in a unit square, turned to `direction` (0 up, 1 right, 2 down, 3 left).
        u, v = x / size, y / size
        for _ in range(direction):
            u, v = v, 1 - u
        head = v >= 0.12 and v <= 0.52 and abs(u - 0.5) <= (v - 0.12) * 0.8
        shaft = 0.52 <= v <= 0.88 and abs(u - 0.5) <= 0.11
        return head or shaft

    c = Canvas(size, size, GREY)
    c.fill(inside, BLUE)
    c.save(name)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    maze_banner()
    logo()
    for i, n in enumerate(("up.png", "right.png", "bottom.png", "left.png")):
        arrow(n, i)
