#!/usr/bin/env python3
"""Prints, as hex, the 44-byte window placement record of a 90 x 354 bar whose top-left corner
is (argv[1], argv[2]): length, flags, show command, minimised and maximised positions and the
normal rectangle, each a little-endian 32-bit integer."""
import struct
import sys

left, top = int(sys.argv[1]), int(sys.argv[2])
print(struct.pack("<11i", 44, 0, 1, -1, -1, -1, -1, left, top, left + 90, top + 354).hex())
