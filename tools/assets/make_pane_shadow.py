#!/usr/bin/env python3
"""Draws the shadow of the detailed results' panes (ElevatedPane) as nine-patch PNG
pictures: the shadow the Material style's elevation effect drew under these panes at
elevation 4, as measured on the screen: one black copy of the pane's rounded
rectangle, a little lower, about a quarter opaque and blurred, the blur of a card
(standard deviation 8 px) wider than that of a tab (3.7 px). It is drawn once here
rather than by a shader effect and a layer for every pane on every frame.

Each picture holds the shadow of a rectangle with the pane's corner radius, framed by
MARGIN transparent pixels. Its middle row and column lie far enough from the corners
for their blur to be that of a long straight edge, so the picture stretches to any
pane larger than its borders:
  PaneShadow.png       a card's: corner radius 20, borders of 72 px on every side;
  PaneShadowSmall.png  a tab's: corner radius 5, the height of a 30 px tab, borders
                       of 45 px on the left and right only (it stretches sideways).

Plain Python, so it runs anywhere; the output is committed in assets/images/.
"""
import math
import pathlib

from pngfile import write_rgba

MARGIN = 28
# (offset down, standard deviation of the blur, opacity).
CARD = (2.5, 8, 0.24)
TAB = (2.8, 3.7, 0.25)


def reach(shadow):
    """Three standard deviations: how far the blur of an edge is seen."""
    return math.ceil(3 * shadow[1])


def coverage(x, y, width, height, radius):
    """The share of the pixel at (x, y) inside the rounded rectangle at the origin."""
    inside = 0
    for i in range(4):
        for j in range(4):
            px = x + (i + 0.5) / 4
            py = y + (j + 0.5) / 4
            cx = min(max(px, radius), width - radius)
            cy = min(max(py, radius), height - radius)
            if 0 <= px <= width and 0 <= py <= height and (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2:
                inside += 1
    return inside / 16


def blurred(plane, sigma):
    if sigma <= 0:
        return plane
    reach = int(math.ceil(3 * sigma))
    kernel = [math.exp(-(k * k) / (2 * sigma * sigma)) for k in range(-reach, reach + 1)]
    total = sum(kernel)
    kernel = [k / total for k in kernel]
    height, width = len(plane), len(plane[0])

    def run(line):
        n = len(line)
        return [sum(kernel[k + reach] * line[i + k] for k in range(-reach, reach + 1) if 0 <= i + k < n)
                for i in range(n)]

    rows = [run(row) for row in plane]
    columns = [run([rows[y][x] for y in range(height)]) for x in range(width)]
    return [[columns[x][y] for x in range(width)] for y in range(height)]


def shadow(width, height, radius, kind):
    """Opacity rows of the shadow of a width x height pane framed by MARGIN."""
    down, sigma, strength = kind
    full_w, full_h = width + 2 * MARGIN, height + 2 * MARGIN
    plane = [[coverage(x - MARGIN, y - MARGIN - down, width, height, radius) for x in range(full_w)]
             for y in range(full_h)]
    return [[strength * a for a in row] for row in blurred(plane, sigma)]


def write(name, width, height, radius, kind):
    opacity = shadow(width, height, radius, kind)
    rows = [bytes(v for a in row for v in (0, 0, 0, round(255 * a))) for row in opacity]
    out = pathlib.Path(__file__).resolve().parents[2] / "assets/images" / name
    write_rgba(out, len(opacity[0]), len(opacity), rows)


if __name__ == "__main__":
    side = 2 * (20 + reach(CARD)) + 1
    write("PaneShadow.png", side, side, 20, CARD)
    write("PaneShadowSmall.png", 2 * (5 + reach(TAB)) + 1, 30, 5, TAB)
