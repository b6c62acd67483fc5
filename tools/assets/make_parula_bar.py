#!/usr/bin/env python3
"""Draws the colour bar of the wavefront map legend: a 34 x 646 opaque PNG whose
pixel rows run through the Parula colour map from yellow (top) to blue-violet
(bottom), each row one colour, interpolated linearly between the anchor rows below.

Plain Python, so it runs anywhere; the output is committed as
assets/images/ParulaColorMapGradient.png.
"""
import pathlib

from pngfile import write_rgba

WIDTH = 34
HEIGHT = 646

# (pixel row, colour): every sixteenth of the height from the top, plus the
# strongest orange of the map.
ANCHORS = [
    (0, 0xF9FA14),
    (40, 0xF4E426),
    (81, 0xFDC933),
    (101, 0xFEBE3B),
    (121, 0xF0B936),
    (161, 0xCAC028),
    (202, 0x92CA4A),
    (242, 0x5BCC76),
    (282, 0x33C69B),
    (322, 0x13BEB8),
    (363, 0x0CB3D2),
    (403, 0x20A3E3),
    (443, 0x2B90EF),
    (484, 0x337AFC),
    (524, 0x4562FC),
    (564, 0x474CEF),
    (605, 0x4435D3),
    (645, 0x3D26A8),
]


def channels(rgb):
    return ((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)


def row_colour(row):
    for (r0, c0), (r1, c1) in zip(ANCHORS, ANCHORS[1:]):
        if r0 <= row <= r1:
            t = (row - r0) / (r1 - r0)
            return tuple(round(a + (b - a) * t) for a, b in zip(channels(c0), channels(c1)))
    raise ValueError(row)


def main():
    rows = [bytes(row_colour(y) + (255,)) * WIDTH for y in range(HEIGHT)]
    out = pathlib.Path(__file__).resolve().parents[2] / "assets/images/ParulaColorMapGradient.png"
    write_rgba(out, WIDTH, HEIGHT, rows)
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
