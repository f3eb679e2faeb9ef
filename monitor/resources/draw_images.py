#!/usr/bin/env python3
"""Draws the Monitor's icon and its two switch images (each off and on) as PNG files, with the
standard library only. Run it in this folder to remake them; the PNGs are kept in the tree."""
import struct
import zlib

GREY = (212, 208, 200, 255)
EDGE = (90, 90, 90, 255)
CLEAR = (0, 0, 0, 0)


def write_png(name, size, shade):
    """shade(x, y) gives the RGBA of the pixel whose centre is (x + 0.5, y + 0.5)."""
    width, height = size
    raw = b"".join(b"\x00" + bytes(v for x in range(width) for v in shade(x + 0.5, y + 0.5))
                   for y in range(height))

    def part(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(name, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + part(b"IHDR", header) + part(b"IDAT", zlib.compress(raw, 9))
                  + part(b"IEND", b""))


def within(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def plate(x, y):
    """The 50 x 27 switch face: light grey with a dark one-pixel edge."""
    return EDGE if x < 1 or y < 1 or x > 49 or y > 26 else GREY


def recording_switch(on):
    lamp = (225, 30, 30, 255) if on else (120, 80, 80, 255)
    glint = (255, 170, 170, 255) if on else (150, 120, 120, 255)

    def shade(x, y):
        if within(x, y, 22.5, 11, 2.2):
            return glint
        if within(x, y, 25, 13.5, 8):
            return lamp
        if within(x, y, 25, 13.5, 9.2):
            return EDGE
        return plate(x, y)
    return shade


def udp_switch(on):
    wave = (30, 120, 230, 255) if on else (130, 130, 130, 255)

    def shade(x, y):
        if within(x, y, 15, 13.5, 3):
            return wave
        for radius in (8, 13):
            if x > 17 and radius - 1.2 <= ((x - 15) ** 2 + (y - 13.5) ** 2) ** 0.5 <= radius + 1.2 \
                    and abs(y - 13.5) < (x - 15) * 1.1:
                return wave
        return plate(x, y)
    return shade


def icon(x, y):
    """Four panes, one with a detection in it."""
    if not (1 <= x <= 31 and 1 <= y <= 31):
        return CLEAR
    if 15 <= x <= 17 or 15 <= y <= 17 or x < 2 or y < 2 or x > 30 or y > 30:
        return (50, 50, 60, 255)
    if 4 <= x <= 13 and 4 <= y <= 13 and not (5 <= x <= 12 and 5 <= y <= 12):
        return (255, 255, 255, 255)
    if within(x, y, 12, 12, 1.6):
        return (40, 210, 60, 255)
    return (40, 70, 120, 255)


if __name__ == "__main__":
    write_png("128.png", (32, 32), icon)
    write_png("144.png", (50, 27), recording_switch(False))
    write_png("146.png", (50, 27), recording_switch(True))
    write_png("147.png", (50, 27), udp_switch(True))
    write_png("148.png", (50, 27), udp_switch(False))
