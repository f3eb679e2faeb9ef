"""What the suite's drawing scripts share (installer/resources/draw_banner.py and
launcher/resources/draw_artwork.py), standard library only: the 5 x 7 pixel font of the names
they draw, and the writer of their PNG files."""
import struct
import zlib

# One string a row, top row first; "1" is a lit cell.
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
GLYPH_WIDTH, GLYPH_HEIGHT = 5, 7


def text_width(text, scale):
    """The width in pixels of `text`: its letters one empty cell apart."""
    return (len(text) * (GLYPH_WIDTH + 1) - 1) * scale


def lit(text, left, top, scale, x, y):
    """Whether pixel (x, y) lies on a lit cell of `text` drawn with its top-left corner at
    (left, top), every cell `scale` pixels square."""
    if not (top <= y < top + GLYPH_HEIGHT * scale and x >= left):
        return False
    cell, row = (x - left) // scale, (y - top) // scale
    letter, column = divmod(cell, GLYPH_WIDTH + 1)
    return letter < len(text) and column < GLYPH_WIDTH and GLYPHS[text[letter]][row][column] == "1"


def write_png(name, width, height, pixel, alpha=True):
    """Writes `name`, 8 bits a channel: pixel(x, y) gives (r, g, b, a) for the pixel whose
    top-left corner is (x, y); without alpha (r, g, b) will do, and any alpha is left out."""
    channels = 4 if alpha else 3
    rows = []
    for y in range(height):
        row = bytearray(b"\x00")
        for x in range(width):
            row += bytes(pixel(x, y)[:channels])
        rows.append(bytes(row))

    def part(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(name, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + part(b"IHDR", header)
                  + part(b"IDAT", zlib.compress(b"".join(rows), 9)) + part(b"IEND", b""))
