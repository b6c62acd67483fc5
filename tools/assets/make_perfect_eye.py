#!/usr/bin/env python3
"""Draws the letter E as an optically perfect eye images it: a 300 x 300 grey PNG,
black with a white upright E over columns 101-199 and rows 101-195 (three arms of 19
rows, a stem of 19 columns), a one-pixel soft edge and a faint glow that fades within
about 25 pixels.

Plain Python, so it runs anywhere; the output is committed as
assets/images/LetterConvPerfectEye.png.
"""
import math
import pathlib

from pngfile import write_grey_rgb

SIZE = 300
# (first column, last column, first row, last row) of the letter's strokes.
STROKES = [(101, 199, 101, 119), (101, 199, 139, 157), (101, 199, 177, 195), (101, 119, 101, 195)]


def inside(x, y):
    return any(x0 <= x <= x1 and y0 <= y <= y1 for x0, x1, y0, y1 in STROKES)


def distance(x, y):
    def to_stroke(x0, x1, y0, y1):
        dx = max(x0 - x, 0, x - x1)
        dy = max(y0 - y, 0, y - y1)
        return math.hypot(dx, dy)
    return min(to_stroke(*s) for s in STROKES)


def level(x, y):
    if inside(x, y):
        edge = any(not inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        return 236 if edge else 255
    d = distance(x, y)
    return round(12 * math.exp(-(d - 1) * 0.6) + 8 * math.exp(-(d - 1) / 8))


def main():
    rows = [[level(x, y) for x in range(SIZE)] for y in range(SIZE)]
    out = pathlib.Path(__file__).resolve().parents[2] / "assets" / "images" / "LetterConvPerfectEye.png"
    write_grey_rgb(out, SIZE, SIZE, rows)
    print(out)


if __name__ == "__main__":
    main()
