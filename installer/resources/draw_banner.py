#!/usr/bin/env python3
"""Draws Vorandel Setup's 420 x 60 banner (134.png, no alpha) with the standard library only.
Run it in this folder to remake it; the PNG is kept in the tree."""
import struct
import zlib

GLYPHS = {
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    " ": ["00000"] * 7,
}
WORD = "VORANDEL SETUP"
SCALE = 3


def pixel(x, y):
    t = x / 419
    r, g, b = round(16 + 30 * t), round(34 + 50 * t), round(78 + 90 * t)
    top, left = (60 - 7 * SCALE) // 2, 24
    if top <= y < top + 7 * SCALE and x >= left:
        cell, row = (x - left) // SCALE, (y - top) // SCALE
        letter, column = divmod(cell, 6)
        if letter < len(WORD) and column < 5 and GLYPHS[WORD[letter]][row][column] == "1":
            return (245, 245, 240)
    # three nested windows at the right, as on the launcher's logo
    for i, (x0, y0, x1, y1) in enumerate([(330, 8, 404, 52), (344, 16, 390, 44), (358, 24, 376, 36)]):
        if x0 <= x < x1 and y0 <= y < y1 and not (x0 + 2 <= x < x1 - 2 and y0 + 2 <= y < y1 - 2):
            return (60, 140 + 35 * i, 255) if i % 2 == 0 else (255, 175, 60)
    return (r, g, b)


def main():
    width, height = 420, 60
    raw = b"".join(b"\x00" + bytes(v for x in range(width) for v in pixel(x, y)) for y in range(height))

    def part(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open("134.png", "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + part(b"IHDR", header) + part(b"IDAT", zlib.compress(raw, 9))
                  + part(b"IEND", b""))


if __name__ == "__main__":
    main()
