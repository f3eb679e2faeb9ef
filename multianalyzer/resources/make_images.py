#!/usr/bin/env python3
"""Makes Nimbrel's icon and button images as PNG files, with the standard library only.
Run it in this folder to remake them; the PNGs are kept in the repository.

Each image is a list of shapes painted back to front; a pixel's colour is the average of
4 x 4 samples, so edges come out smooth."""
import struct
import zlib

GRID = 4

# The display colours of the six slot colours, by bitmap id.
SQUARES = {
    135: (8, 82, 158),    # blue
    136: (18, 158, 8),    # green
    138: (122, 96, 198),  # purple
    139: (158, 27, 8),    # red
    140: (158, 147, 8),   # yellow
    141: (156, 8, 158),   # magenta
}
FACE = (212, 208, 200)
EDGE = (110, 110, 110)


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 < r * r


def band(cx, cy, inner, outer):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 < outer * outer


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def sample(shapes, x, y):
    """The colour and alpha of the front-most shape at a point (transparent when none)."""
    for inside, colour in reversed(shapes):
        if inside(x, y):
            return colour, 1.0
    return (0, 0, 0), 0.0


def write_png(name, width, height, shapes):
    raw = bytearray()
    for row in range(height):
        raw.append(0)
        for col in range(width):
            total = [0.0, 0.0, 0.0]
            cover = 0.0
            for i in range(GRID):
                for j in range(GRID):
                    colour, alpha = sample(shapes, col + (i + 0.5) / GRID, row + (j + 0.5) / GRID)
                    cover += alpha
                    for c in range(3):
                        total[c] += colour[c] * alpha
            pixel = [round(t / cover) if cover else 0 for t in total]
            raw.extend(pixel + [round(255 * cover / (GRID * GRID))])

    def section(tag, body):
        return (struct.pack(">I", len(body)) + tag + body
                + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(name, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + section(b"IHDR", header)
                  + section(b"IDAT", zlib.compress(bytes(raw), 9)) + section(b"IEND", b""))


def framed(width, height, shapes):
    """A button face with a one-pixel edge, under the given shapes."""
    return [(rect(0, 0, width, height), EDGE), (rect(1, 1, width - 1, height - 1), FACE)] + shapes


def main():
    # 128: six coloured marks on a dark video frame.
    icon = [(rect(1, 3, 31, 29), (30, 40, 60))]
    spots = [(4, 6, 138), (12, 5, 140), (20, 7, 141), (5, 16, 136), (14, 17, 139), (22, 16, 135)]
    for x, y, colour in spots:
        icon += [(rect(x, y, x + 7, y + 7), SQUARES[colour]), (rect(x + 1, y + 1, x + 6, y + 6), (30, 40, 60))]
    write_png("128.png", 32, 32, icon)

    write_png("130.png", 16, 16, framed(16, 16, [(polygon([(4, 3), (13, 8), (4, 13)]), (30, 150, 40))]))
    write_png("131.png", 16, 16, framed(16, 16, [(rect(4, 4, 12, 12), (200, 30, 30))]))

    for bitmap, lamp in ((132, (150, 150, 150)), (133, (40, 200, 60))):
        write_png(f"{bitmap}.png", 22, 21, framed(22, 21, [
            (band(11, 10.5, 6, 8), (70, 70, 70)),
            (circle(11, 10.5, 6), lamp),
        ]))

    for bitmap, colour in SQUARES.items():
        write_png(f"{bitmap}.png", 12, 12, [(rect(0, 0, 12, 12), (40, 40, 40)), (rect(1, 1, 11, 11), colour)])

    # 142: a folder.
    write_png("142.png", 30, 20, framed(30, 20, [
        (polygon([(6, 5), (12, 5), (14, 7), (24, 7), (24, 16), (6, 16)]), (120, 90, 20)),
        (rect(7, 9, 24, 16), (235, 190, 70)),
    ]))

    # 146: three bars of a small chart.
    write_png("146.png", 16, 16, framed(16, 16, [
        (rect(3, 9, 5, 13), (200, 40, 40)),
        (rect(7, 6, 9, 13), (220, 180, 20)),
        (rect(11, 3, 13, 13), (40, 160, 50)),
        (rect(2, 13, 14, 14), (40, 40, 40)),
    ]))


if __name__ == "__main__":
    main()
