#!/usr/bin/env python3
"""Draws the fading-lines spinner: a 64 px animated GIF of twelve radial strokes,
twelve frames of 80 ms, repeating without end.

Plain Python, so it runs anywhere; the output is committed as
assets/images/FadingLinesSpinnerAnimation.gif. The strokes fade towards white,
the colour of the pages the spinner is drawn on; the background is transparent.
"""
import math
import pathlib
import struct

SIZE = 64
FRAMES = 12
FRAME_MS = 80
LINES = 12
INNER, OUTER, HALF_WIDTH = 13.0, 27.0, 2.6
STROKE = (0x4C, 0x4C, 0x4C)  # Colors.darkGray
LEVELS = 64  # palette entries: 0 is transparent, 1..63 blend white into the stroke colour
SUPERSAMPLE = 4


def distance_to_stroke(px, py, angle):
    """Distance from the point to the stroke of the given angle (a capsule)."""
    dx, dy = math.sin(angle), -math.cos(angle)
    cx, cy = SIZE / 2, SIZE / 2
    t = (px - cx) * dx + (py - cy) * dy
    t = min(max(t, INNER), OUTER)
    qx, qy = cx + t * dx, cy + t * dy
    return math.hypot(px - qx, py - qy)


def frame_levels(frame):
    """Palette index of every pixel of one frame, row by row."""
    strengths = [((line - frame) % LINES + 1) / LINES for line in range(LINES)]
    angles = [2 * math.pi * line / LINES for line in range(LINES)]
    pixels = []
    for y in range(SIZE):
        for x in range(SIZE):
            ink = 0.0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    px = x + (sx + 0.5) / SUPERSAMPLE
                    py = y + (sy + 0.5) / SUPERSAMPLE
                    for angle, strength in zip(angles, strengths):
                        if distance_to_stroke(px, py, angle) <= HALF_WIDTH:
                            ink += strength
                            break
            ink /= SUPERSAMPLE * SUPERSAMPLE
            pixels.append(min(LEVELS - 1, round(ink * (LEVELS - 1))))
    return pixels


def palette():
    colours = bytearray()
    for level in range(LEVELS):
        t = level / (LEVELS - 1)
        colours.extend(round(255 * (1 - t) + channel * t) for channel in STROKE)
    return bytes(colours)


def lzw_literals(indices, min_code_size):
    """LZW data that codes every pixel as a literal. A clear code every few
    literals keeps the decoder's table, and so the code width, from growing."""
    clear = 1 << min_code_size
    end = clear + 1
    width = min_code_size + 1
    codes = []
    for position, index in enumerate(indices):
        if position % 32 == 0:
            codes.append(clear)
        codes.append(index)
    codes.append(end)
    bits, nbits, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray()
    for start in range(0, len(out), 255):
        piece = out[start:start + 255]
        blocks.append(len(piece))
        blocks.extend(piece)
    blocks.append(0)
    return bytes(blocks)


def main():
    depth = LEVELS.bit_length() - 1  # 64 entries: 6 bits
    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", SIZE, SIZE, 0x80 | ((depth - 1) << 4) | (depth - 1), 0, 0)
    gif += palette()
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\x00"  # loop forever
    for frame in range(FRAMES):
        # Graphic control: restore to background, transparent index 0.
        gif += b"\x21\xF9\x04" + bytes([0x09]) + struct.pack("<H", FRAME_MS // 10) + b"\x00\x00"
        gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        gif += bytes([depth])
        gif += lzw_literals(frame_levels(frame), depth)
    gif += b"\x3B"
    out = pathlib.Path(__file__).resolve().parents[2] / "assets/images/FadingLinesSpinnerAnimation.gif"
    out.write_bytes(bytes(gif))
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
