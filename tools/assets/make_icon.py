#!/usr/bin/env python3
"""Draws the application icon (a stylised eye on a rounded tile) as a 256 px PNG.

Plain Python, so it runs anywhere; the output is committed as assets/images/icon.png.
"""
import math
import pathlib

from pngfile import write_rgba

SIZE = 256


def inside_rounded_square(x, y, r=48):
    cx = min(max(x, r), SIZE - 1 - r)
    cy = min(max(y, r), SIZE - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def pixel(x, y):
    if not inside_rounded_square(x, y):
        return (0, 0, 0, 0)
    tile = (18, 62, 112, 255)
    dx, dy = x - SIZE / 2, y - SIZE / 2
    # almond-shaped eye: two circle arcs meeting at the corners
    eye_r = 120
    in_eye = math.hypot(dx, dy - 70) < eye_r and math.hypot(dx, dy + 70) < eye_r
    if not in_eye:
        return tile
    d = math.hypot(dx, dy)
    if d < 22:
        return (10, 20, 35, 255)
    if d < 52:
        t = (d - 22) / 30
        return (int(40 + 40 * t), int(150 + 60 * t), int(200 + 40 * t), 255)
    return (245, 248, 252, 255)


def main():
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            row.extend(pixel(x, y))
        rows.append(row)
    out = pathlib.Path(__file__).resolve().parents[2] / "assets/images/icon.png"
    write_rgba(out, SIZE, SIZE, rows)
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
