#!/usr/bin/env python3
"""Writes a project record (1368 bytes) to standard output from 17 field texts given as
arguments, in stored order. Built from the record's offset table alone: each field is
UTF-16LE text followed by a NUL and zero fill up to its width."""
import struct
import sys

# (offset, width in UTF-16 units)
FIELDS = [
    (0x000, 128), (0x100, 128), (0x200, 128), (0x300, 128),
    (0x400, 4), (0x408, 4),
    (0x410, 16), (0x430, 16), (0x450, 16), (0x470, 16), (0x490, 16),
    (0x4B0, 16), (0x4D0, 16), (0x4F0, 16), (0x510, 16), (0x530, 16),
    (0x550, 4),
]


def main():
    texts = sys.argv[1:]
    if len(texts) != len(FIELDS):
        sys.exit("need %d field texts" % len(FIELDS))
    record = bytearray(1368)
    for (offset, units), text in zip(FIELDS, texts):
        encoded = text.encode("utf-16-le")
        if len(encoded) // 2 > units - 1:
            sys.exit("field at %#x too long" % offset)
        struct.pack_into("<%ds" % (2 * units), record, offset, encoded)
    sys.stdout.buffer.write(bytes(record))


main()
