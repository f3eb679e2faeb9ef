#!/usr/bin/env python3
"""Draws Vorandel Setup's 420 x 60 banner (134.png, no alpha) with the standard library only
(the font and the PNG writer are scripts/pixel_drawing.py's, shared with the launcher's
artwork). Run it in this folder to remake it; the PNG is kept in the tree."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from pixel_drawing import lit, write_png  # noqa: E402

WORD = "VORANDEL SETUP"
SCALE = 3


def pixel(x, y):
    t = x / 419
    r, g, b = round(16 + 30 * t), round(34 + 50 * t), round(78 + 90 * t)
    if lit(WORD, 24, (60 - 7 * SCALE) // 2, SCALE, x, y):
        return (245, 245, 240)
    # three nested windows at the right, as on the launcher's logo
    for i, (x0, y0, x1, y1) in enumerate([(330, 8, 404, 52), (344, 16, 390, 44), (358, 24, 376, 36)]):
        if x0 <= x < x1 and y0 <= y < y1 and not (x0 + 2 <= x < x1 - 2 and y0 + 2 <= y < y1 - 2):
            return (60, 140 + 35 * i, 255) if i % 2 == 0 else (255, 175, 60)
    return (r, g, b)


def main():
    write_png("134.png", 420, 60, pixel, alpha=False)


if __name__ == "__main__":
    main()
