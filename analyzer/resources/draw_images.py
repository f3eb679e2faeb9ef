#!/usr/bin/env python3
"""Draws Oskarda's icon and button bitmaps as PNG files (standard library only).
Run it in this folder to remake the images; the PNGs are kept in the repository."""
import math
import struct
import zlib

SS = 4  # supersampling per axis


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    r, g, b, a = pixel((x + (sx + 0.5) / SS), (y + (sy + 0.5) / SS))
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if alpha > 0:
                colour = [min(255, round(c / acc[3])) for c in acc[:3]]
            else:
                colour = [0, 0, 0]
            rows += bytes(colour + [round(alpha * 255)])

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def blend(layers):
    """The topmost layer that covers the point wins."""
    def pixel(x, y):
        for test, colour in layers:
            if test(x, y):
                return colour
        return (0, 0, 0, 0.0)
    return pixel


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def triangle(p0, p1, p2):
    def side(a, b, x, y):
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])

    def test(x, y):
        s = [side(p0, p1, x, y), side(p1, p2, x, y), side(p2, p0, x, y)]
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)
    return test


def face_button(on):
    # 22 x 21: a grey bezel with a lamp, dark when off, green when on.
    lamp = (40, 200, 60, 1.0) if on else (90, 90, 90, 1.0)
    shine = (200, 255, 200, 1.0) if on else (150, 150, 150, 1.0)
    return blend([
        (disc(8.5, 7.5, 2.0), shine),
        (disc(11, 10.5, 6.5), lamp),
        (ring(11, 10.5, 6.5, 9.0), (60, 60, 60, 1.0)),
        (box(0, 0, 22, 21), (212, 208, 200, 1.0)),
    ])


def start_button():
    return blend([
        (triangle((4, 2.5), (4, 13.5), (13.5, 8)), (20, 150, 40, 1.0)),
        (box(0, 0, 16, 16), (212, 208, 200, 1.0)),
    ])


def stop_button():
    return blend([
        (box(3.5, 3.5, 12.5, 12.5), (190, 30, 30, 1.0)),
        (box(0, 0, 16, 16), (212, 208, 200, 1.0)),
    ])


def icon():
    # A detection: a white rectangle around a face, with a green confidence dot.
    def pixel(x, y):
        s = 32.0
        u, v = x / s * 32, y / s * 32
        if disc(24, 24, 3.2)(u, v):
            return (40, 210, 60, 1.0)
        outer = box(5, 5, 27, 27)(u, v) and not box(6.6, 6.6, 25.4, 25.4)(u, v)
        if outer:
            return (255, 255, 255, 1.0)
        if disc(16, 16, 8)(u, v) and not (disc(13, 14, 1.4)(u, v) or disc(19, 14, 1.4)(u, v)
                                          or (box(12.5, 19, 19.5, 20.2)(u, v))):
            return (230, 190, 150, 1.0)
        if box(1, 1, 31, 31)(u, v):
            return (40, 70, 120, 1.0)
        return (0, 0, 0, 0.0)
    return pixel


if __name__ == "__main__":
    png("132.png", 22, 21, face_button(False))
    png("133.png", 22, 21, face_button(True))
    png("134.png", 16, 16, start_button())
    png("135.png", 16, 16, stop_button())
    png("128.png", 32, 32, icon())
