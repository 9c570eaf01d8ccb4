#!/usr/bin/python3
"""Draws the demo gallery's ANSI screens and writes its list file.

Every picture is computed here from simple shapes (gradients, sine
ridges, rectangles, a small block font), so the demo owns its art. Run
from anywhere; it rewrites demo/*.ANS and demo/ANSIINFO.DAT:

    /usr/bin/python3 tools/make-demo-art.py

Each screen is 79 columns by 20 rows of code page 437 text with colour
sequences, every line ending in CR LF, followed by Ctrl-Z and a SAUCE
record naming the picture. Twenty rows leave the door's command line
(rows 21-22) free and stay inside one page of the file display.
"""

import math
import os
import random
import struct

WIDTH, HEIGHT = 79, 20
DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo")

FULL, DARK, MEDIUM, LIGHT = 219, 178, 177, 176
UPPER, LOWER = 223, 220
ANSI_DIGIT = [0, 4, 2, 6, 1, 5, 3, 7]  # IBM colour -> ANSI colour digit


class Canvas:
    """A grid of (character, foreground 0-15, background 0-7) cells."""

    def __init__(self, bg=0):
        self.cells = [[(32, 7, bg) for _ in range(WIDTH)] for _ in range(HEIGHT)]

    def put(self, row, col, ch, fg, bg=None):
        if 0 <= row < HEIGHT and 0 <= col < WIDTH:
            if bg is None:
                bg = self.cells[row][col][2]
            self.cells[row][col] = (ch if isinstance(ch, int) else ord(ch), fg, bg)

    def text(self, row, col, s, fg, bg=None):
        for i, ch in enumerate(s):
            self.put(row, col + i, ch, fg, bg)

    def encode(self):
        out = bytearray()
        for line in self.cells:
            current = None
            for ch, fg, bg in line:
                if (fg, bg) != current:
                    bold = "1" if fg > 7 else "0"
                    seq = "\x1b[%s;3%d;4%dm" % (bold, ANSI_DIGIT[fg & 7], ANSI_DIGIT[bg & 7])
                    out += seq.encode("ascii")
                    current = (fg, bg)
                out.append(ch)
            out += b"\x1b[0m\r\n"
        return bytes(out)


def sauce(title, size):
    def field(s, n):
        return s.encode("cp437")[:n].ljust(n, b" ")

    record = b"SAUCE00" + field(title, 35) + field("Glintra demo", 20)
    record += field("Glintra", 20) + b"20260101"
    record += struct.pack("<IBBHHHHBB", size, 1, 1, WIDTH, HEIGHT, 0, 0, 0, 0)
    record += b"\0" * 22
    assert len(record) == 128
    return record


# ---- the pictures ----


def sunset():
    c = Canvas()
    sky = [(4, 0), (12, 4), (12, 4), (14, 4), (14, 6), (6, 4), (13, 4), (5, 1), (1, 0)]
    horizon = 12
    for row in range(horizon):
        band = sky[min(len(sky) - 1, (horizon - 1 - row) * len(sky) // horizon)]
        for col in range(WIDTH):
            shade = [LIGHT, MEDIUM, DARK][(row + col // 7) % 3]
            c.put(row, col, shade, band[0], band[1])
    cx, cy, radius = 39, horizon - 1, 7.5
    for row in range(horizon):
        for col in range(WIDTH):
            d = math.hypot((col - cx) / 2.0, (row - cy) * 1.0)
            if d < radius:
                c.put(row, col, FULL, 14 if d < radius - 2 else 12, 4)
    rng = random.Random(7)
    for row in range(horizon, HEIGHT):
        depth = row - horizon
        for col in range(WIDTH):
            near_sun = abs(col - cx) < 12 - depth and rng.random() < 0.6
            if near_sun:
                c.put(row, col, rng.choice([LOWER, UPPER, 196]), rng.choice([14, 12]), 1)
            else:
                c.put(row, col, rng.choice([LIGHT, LIGHT, MEDIUM, 32]), 9 if depth < 3 else 1, 0)
    c.text(HEIGHT - 1, 60, " SUNSET  ", 15, 1)
    return c


def mountains():
    c = Canvas()
    rng = random.Random(11)
    for _ in range(60):
        c.put(rng.randrange(9), rng.randrange(WIDTH), rng.choice("..*+"), rng.choice([7, 15, 11]))
    c.text(1, 64, "(", 15)
    c.put(1, 65, FULL, 15)
    c.put(1, 66, FULL, 7)
    c.text(1, 67, ")", 15)
    ridges = [  # base row, amplitude, wavelength, phase, colour, background
        (7.0, 2.5, 17.0, 0.3, 8, 0),
        (10.0, 3.0, 23.0, 2.1, 5, 0),
        (13.5, 2.5, 13.0, 4.0, 1, 0),
        (16.5, 1.5, 9.0, 1.0, 2, 0),
    ]
    for base, amp, wave, phase, fg, _ in ridges:
        for col in range(WIDTH):
            top = base - amp * math.sin(col / wave * 2 * math.pi + phase) \
                - 0.8 * math.sin(col / 5.3 + phase)
            for row in range(HEIGHT):
                if row + 0.5 >= top:
                    if row < top + 1 and fg == 8:
                        c.put(row, col, UPPER, 15, 0)  # snow on the far peaks
                    else:
                        c.put(row, col, FULL if row > top + 1 else DARK, fg, 0)
    c.text(HEIGHT - 1, 2, " RIDGES ", 14, 2)
    return c


def city():
    c = Canvas()
    rng = random.Random(3)
    for _ in range(40):
        c.put(rng.randrange(8), rng.randrange(WIDTH), ".", rng.choice([7, 8, 15]))
    for row in range(0, 8):  # a crescent moon
        for col in range(2, 24):
            outer = math.hypot((col - 12.0) / 2.0, row - 3.5) < 3.2
            inner = math.hypot((col - 15.0) / 2.0, row - 3.0) < 2.9
            if outer and not inner:
                c.put(row, col, FULL, 14)
    col = 0
    while col < WIDTH:
        width = rng.randint(4, 9)
        height = rng.randint(6, 16)
        colour = rng.choice([8, 1, 5, 3])
        for row in range(HEIGHT - height, HEIGHT):
            for x in range(col, min(WIDTH, col + width)):
                window = (x - col) % 2 == 1 and (row - (HEIGHT - height)) % 2 == 1 \
                    and x < col + width - 1
                if window and rng.random() < 0.55:
                    c.put(row, x, 254, 14, colour & 7)
                else:
                    c.put(row, x, FULL, colour, 0)
        if height > 12:  # an antenna with a light
            c.put(HEIGHT - height - 1, col + width // 2, 179, 7)
            c.put(HEIGHT - height - 2, col + width // 2, 7, 12)
        col += width + rng.randint(0, 2)
    c.text(0, 62, "NIGHT  SHIFT", 11)
    return c


def plasma():
    c = Canvas()
    palette = [(1, 0), (9, 1), (3, 1), (11, 3), (15, 3), (14, 6), (12, 4), (13, 5), (5, 1)]
    shades = [LIGHT, MEDIUM, DARK, FULL]
    for row in range(HEIGHT):
        for col in range(WIDTH):
            x, y = col / 6.0, row / 3.0
            v = math.sin(x) + math.sin(y * 1.3) + math.sin((x + y) / 1.7) \
                + math.sin(math.hypot(x - 6, y - 3))
            t = (v + 4) / 8 * (len(palette) * len(shades) - 1)
            fg, bg = palette[int(t) // len(shades)]
            c.put(row, col, shades[int(t) % len(shades)], fg, bg)
    c.text(HEIGHT - 1, 34, " PLASMA ", 15, 0)
    return c


FONT = {  # a 5 x 5 block font for the banner
    "G": ["#####", "#    ", "# ###", "#   #", "#####"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#####"],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "#####"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #"],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  "],
    "R": ["#### ", "#   #", "#### ", "#  # ", "#   #"],
    "A": [" ### ", "#   #", "#####", "#   #", "#   #"],
}


def welcome():
    c = Canvas()
    for col in range(WIDTH):  # frame
        c.put(0, col, 205, 9)
        c.put(HEIGHT - 1, col, 205, 9)
    for row in range(HEIGHT):
        c.put(row, 0, 186, 9)
        c.put(row, WIDTH - 1, 186, 9)
    for row, col, ch in ((0, 0, 201), (0, WIDTH - 1, 187), (HEIGHT - 1, 0, 200),
                         (HEIGHT - 1, WIDTH - 1, 188)):
        c.put(row, col, ch, 9)
    word = "GLINTRA"
    left = (WIDTH - (len(word) * 6 - 1) * 1) // 2
    colours = [12, 14, 10, 11, 9, 13, 12]
    for i, letter in enumerate(word):
        for r, line in enumerate(FONT[letter]):
            for k, dot in enumerate(line):
                if dot == "#":
                    c.put(4 + r, left + i * 6 + k, FULL, colours[i])
                    c.put(5 + r, left + i * 6 + k + 1, LIGHT, 8)  # drop shadow
        for r, line in enumerate(FONT[letter]):
            for k, dot in enumerate(line):
                if dot == "#":
                    c.put(4 + r, left + i * 6 + k, FULL, colours[i])
    c.text(12, 22, "an ANSI gallery for your BBS callers", 15)
    c.text(14, 17, "Press N for the next screen, P for the prior one,", 7)
    c.text(15, 24, "and Q to leave with your place kept.", 7)
    return c


def rings():
    c = Canvas()
    colours = [(4, 0), (12, 4), (14, 6), (10, 2), (11, 3), (9, 1), (13, 5)]
    for row in range(HEIGHT):
        for col in range(WIDTH):
            d = math.hypot((col - 39) / 2.0, row - 9.5)
            ring = int(d / 1.6)
            fg, bg = colours[ring % len(colours)]
            frac = (d / 1.6) % 1.0
            ch = FULL if frac < 0.5 else (DARK if frac < 0.75 else MEDIUM)
            c.put(row, col, ch, fg, bg)
    c.text(9, 36, " RINGS ", 15, 0)
    return c


SCREENS = [
    ("WELCOME", "Welcome to Glintra", welcome),
    ("SUNSET", "Sunset over the sea", sunset),
    ("RIDGES", "Mountain ridges at night", mountains),
    ("CITY", "Night shift", city),
    ("PLASMA", "Plasma", plasma),
    ("RINGS", "Rings", rings),
]


def main():
    names = []
    for name, title, draw in SCREENS:
        art = draw().encode()
        with open(os.path.join(DEMO, name + ".ANS"), "wb") as f:
            f.write(art + b"\x1a" + sauce(title, len(art)))
        names.append(name)
    # The gallery list: 100 slots of 8 blank-padded characters.
    record = b"".join(n.encode("ascii").ljust(8, b" ") for n in names)
    record = record.ljust(800, b" ")
    with open(os.path.join(DEMO, "ANSIINFO.DAT"), "wb") as f:
        f.write(record)


if __name__ == "__main__":
    main()
