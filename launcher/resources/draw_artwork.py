#!/usr/bin/env python3
"""Draws the launcher's thirteen program icons (PNG with alpha, each exactly its size on the bar)
and the 320 x 240 splash logo (PNG without alpha), with the standard library only (the font
and the PNG writer are scripts/pixel_drawing.py's, shared with the installer's banner). Run it
in this folder to remake them; the PNGs are kept in the tree.

The bar treats pure black as a gap, so no visible icon pixel is pure black: every colour here
is bright enough that even a soft edge pixel stays above black once laid over it."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from pixel_drawing import lit, text_width, write_png  # noqa: E402

SAMPLES = 3  # per axis: soft edges from 9 samples a pixel


def render(shapes, x, y):
    """Composites the shapes (each (inside(px, py), colour)), later ones on top, over
    transparency, with SAMPLES x SAMPLES coverage."""
    acc = [0.0, 0.0, 0.0]
    covered = 0
    n = SAMPLES * SAMPLES
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            px = x + (sx + 0.5) / SAMPLES
            py = y + (sy + 0.5) / SAMPLES
            colour = None
            for inside, c in shapes:
                if inside(px, py):
                    colour = c
            if colour is not None:
                covered += 1
                for i in range(3):
                    acc[i] += colour[i]
    if covered * 5 < n:  # under a fifth: left out, so no faint pixel rounds to black
        return (0, 0, 0, 0)
    r, g, b = (max(24, round(v / covered)) for v in acc)
    return (r, g, b, round(255 * covered / n))


# Shapes: functions of a point.
def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def segment(x0, y0, x1, y1, half):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= half * half
    return inside


def union(*parts):
    return lambda x, y: any(p(x, y) for p in parts)


WHITE = (245, 245, 240)
PALE = (200, 215, 235)
DARK = (40, 48, 64)


def tile(w, h, colour, glyph):
    """A rounded tile in `colour` with the glyph shapes on it."""
    return [(rounded(0.5, 0.5, w - 0.5, h - 0.5, 5), colour)] + glyph


def icons():
    """(resource number, width, height, shapes) of each icon, in the bar's order."""
    blue, teal, green, olive = (40, 110, 200), (30, 150, 150), (50, 160, 80), (130, 140, 40)
    orange, purple, red, slate = (220, 120, 30), (130, 70, 180), (200, 50, 60), (90, 105, 130)
    return [
        # Oskarda: a magnifier over a detection box
        (138, 30, 40, tile(30, 40, blue, [
            (rect(5, 6, 20, 8), WHITE), (rect(5, 6, 7, 21), WHITE), (rect(5, 19, 20, 21), WHITE),
            (rect(18, 6, 20, 21), WHITE),
            (ring(16, 24, 6, 8.5), PALE), (segment(21, 30, 26, 36, 1.8), PALE)])),
        # Quindle: a list
        (141, 40, 33, tile(40, 33, teal, [
            (rect(7, 7 + 6 * i, 10, 10 + 6 * i), WHITE) for i in range(4)] + [
            (rect(13, 7 + 6 * i, 33 - 4 * (i % 2), 10 + 6 * i), PALE) for i in range(4)])),
        # Scrandle: one stack of samples out into single images
        (140, 40, 30, tile(40, 30, purple, [
            (rect(5, 6, 15, 24), PALE), (rect(7, 8, 13, 22), DARK),
            (segment(17, 15, 23, 15, 1.3), WHITE), (segment(21, 12, 24, 15, 1.2), WHITE),
            (segment(21, 18, 24, 15, 1.2), WHITE),
            (rect(27, 5, 35, 13), WHITE), (rect(27, 17, 35, 25), WHITE)])),
        # Fallowin: two streams merging into one
        (142, 40, 40, tile(40, 40, olive, [
            (segment(8, 9, 20, 20, 2.2), WHITE), (segment(8, 31, 20, 20, 2.2), WHITE),
            (segment(20, 20, 30, 20, 2.2), WHITE), (segment(27, 15, 33, 20, 1.8), WHITE),
            (segment(27, 25, 33, 20, 1.8), WHITE)])),
        # Tallybrook: numbered cards
        (143, 40, 40, tile(40, 40, orange, [
            (rect(6, 8, 18, 32), WHITE), (rect(22, 8, 34, 32), WHITE),
            (rect(11, 13, 13, 27), DARK), (rect(25, 13, 31, 15), DARK), (rect(29, 15, 31, 20), DARK),
            (rect(25, 19, 31, 21), DARK), (rect(25, 21, 27, 26), DARK), (rect(25, 25, 31, 27), DARK)])),
        # Quorrel: a marking frame with a pointer
        (144, 33, 40, tile(33, 40, green, [
            (rect(5, 7, 27, 9), WHITE), (rect(5, 7, 7, 29), WHITE), (rect(5, 27, 27, 29), WHITE),
            (rect(25, 7, 27, 29), WHITE), (disc(16, 18, 4), PALE),
            (segment(19, 27, 26, 35, 1.6), PALE)])),
        # Stillara: a film strip
        (146, 40, 32, tile(40, 32, slate, [
            (rect(4, 6, 36, 26), DARK)] + [
            (rect(6 + 6 * i, 8, 9 + 6 * i, 10), WHITE) for i in range(5)] + [
            (rect(6 + 6 * i, 22, 9 + 6 * i, 24), WHITE) for i in range(5)] + [
            (rect(8, 12, 19, 20), PALE), (rect(21, 12, 32, 20), PALE)])),
        # Tolvane: a grid of samples with an eye
        (147, 40, 40, tile(40, 40, teal, [
            (rect(6 + 10 * i, 6 + 10 * j, 14 + 10 * i, 14 + 10 * j), PALE)
            for i in range(3) for j in range(2)] + [
            (lambda x, y: ((x - 20) / 13) ** 2 + ((y - 30) / 6) ** 2 <= 1, WHITE),
            (disc(20, 30, 3.5), DARK)])),
        # Pelvane: two views side by side
        (153, 40, 40, tile(40, 40, red, [
            (rect(5, 10, 19, 30), WHITE), (rect(21, 10, 35, 30), WHITE),
            (rect(8, 14, 16, 22), red), (rect(24, 17, 32, 25), (60, 130, 220))])),
        # Monitor: a camera
        (163, 40, 40, tile(40, 40, slate, [
            (rounded(5, 13, 29, 29, 3), WHITE), (lambda x, y: 29 <= x < 36 and abs(y - 21) <= (x - 27) * 0.9, WHITE),
            (disc(17, 21, 5), DARK), (disc(17, 21, 2.5), PALE), (disc(9, 11, 2.5), (240, 70, 70))])),
        # Confidence: a chart line over axes
        (164, 40, 40, tile(40, 40, blue, [
            (rect(6, 6, 8, 34), PALE), (rect(6, 32, 34, 34), PALE),
            (segment(10, 27, 17, 18, 1.5), WHITE), (segment(17, 18, 23, 23, 1.5), WHITE),
            (segment(23, 23, 32, 9, 1.5), WHITE), (disc(32, 9, 2.5), (250, 210, 60))])),
        # Brixtrain: stages stacked into a cascade
        (165, 40, 40, tile(40, 40, purple, [
            (rect(6, 7, 34, 12), WHITE), (rect(9, 15, 31, 20), PALE), (rect(12, 23, 28, 28), WHITE),
            (rect(15, 31, 25, 35), PALE)])),
        # Nimbrel: six coloured detections
        (166, 40, 40, tile(40, 40, DARK, [
            (disc(11 + 9 * (i % 3), 14 + 12 * (i // 3), 3.6), c) for i, c in enumerate(
                [(240, 80, 80), (250, 200, 60), (90, 210, 90), (80, 170, 250), (200, 110, 240), WHITE])])),
    ]


def logo_pixel(x, y):
    """The splash: a deep blue field, a cascade of shrinking windows and the suite's name."""
    t = y / 239
    r, g, b = round(16 + 20 * t), round(34 + 40 * t), round(78 + 70 * t)
    # nested detection windows
    for i, (x0, y0, x1, y1) in enumerate([(40, 28, 280, 148), (70, 44, 250, 132), (100, 60, 220, 116),
                                          (130, 76, 190, 100)]):
        on_edge = (x0 <= x < x1 and y0 <= y < y1) and not (x0 + 3 <= x < x1 - 3 and y0 + 3 <= y < y1 - 3)
        if on_edge:
            shade = 140 + 35 * i
            r, g, b = (60, shade, 255) if i % 2 == 0 else (255, shade, 60)
    if (x - 160) ** 2 + (y - 88) ** 2 <= 36:
        r, g, b = 255, 80, 80
    # the name, 8 letters of 5 x 7 cells, 5 pixels a cell, one cell apart
    if lit("VORANDEL", (320 - text_width("VORANDEL", 5)) // 2, 170, 5, x, y):
        r, g, b = 245, 245, 240
    if 214 <= y < 216 and 60 <= x < 260:
        r, g, b = 120, 160, 220
    return (r, g, b, 255)


def main():
    for number, width, height, shapes in icons():
        write_png(f"{number}.png", width, height, lambda x, y: render(shapes, x, y))
    write_png("150.png", 320, 240, logo_pixel, alpha=False)


if __name__ == "__main__":
    main()
