#!/usr/bin/env python3
"""Draws Stillara's Start and Stop button images (16 x 16 PNG, standard library only).
Run it in this folder to remake them; the PNGs are kept in the repository."""
import math
import struct
import zlib

SIZE = 16
SAMPLES = 5  # per axis, for smooth edges


def coverage(inside, x, y):
    hits = 0
    for i in range(SAMPLES):
        for j in range(SAMPLES):
            if inside(x + (i + 0.5) / SAMPLES, y + (j + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def near_segment(px, py, ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)) <= half_width


def button_image(disc_colour, strokes):
    centre, radius = SIZE / 2, SIZE / 2 - 0.5
    in_disc = lambda x, y: math.hypot(x - centre, y - centre) <= radius
    in_mark = lambda x, y: any(near_segment(x, y, *s, 1.1) for s in strokes)
    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            disc = coverage(in_disc, x, y)
            mark = coverage(lambda u, v: in_disc(u, v) and in_mark(u, v), x, y)
            if disc == 0:
                row.append((0, 0, 0, 0))
                continue
            share = mark / disc  # the white part of what the disc covers
            rgb = [round(c * (1 - share) + 255 * share) for c in disc_colour]
            row.append((*rgb, round(255 * disc)))
        pixels.append(row)
    return pixels


def write_png(path, pixels):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(tag, body):
        crc = zlib.crc32(tag + body) & 0xFFFFFFFF
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", crc)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    c, arm = SIZE / 2, 4.2
    plus = [(c - arm, c, c + arm, c), (c, c - arm, c, c + arm)]
    d = arm / math.sqrt(2) + 0.6
    cross = [(c - d, c - d, c + d, c + d), (c - d, c + d, c + d, c - d)]
    write_png("start.png", button_image((36, 160, 60), plus))
    write_png("stop.png", button_image((205, 40, 40), cross))
