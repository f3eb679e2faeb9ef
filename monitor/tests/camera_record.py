#!/usr/bin/env python3
"""The camera record (1718 bytes) and the monitor's 96-byte datagrams, packed and read with
struct from their offset tables alone, as an independent reference for the C++ code.

  camera_record.py pack-record           writes the reference record to standard output
  camera_record.py read-record           reads a record from standard input, prints its fields
  camera_record.py read-datagram         reads 96 bytes from standard input, prints the fields

The reference record has every field set and every reserved byte (and the image-capture flag)
filled with a pattern, so a writer that touches a byte it does not own is caught."""
import struct
import sys

SIZE = 1718
# (name, offset, kind, size): kind 'text' sizes are UTF-16 units, NUL included.
FIELDS = [
    ("name", 4, "text", 32),
    ("roi", 384, "<i", 4),
    ("number", 410, "<i", 4),
    ("connection", 414, "text", 64),
    ("image_capture", 543, "B", 1),
    ("folder", 1056, "text", 128),
    ("udp", 1312, "B", 1),
    ("stored", 1319, "B", 1),
    ("recording", 1320, "B", 1),
    ("cascade", 1322, "text", 64),
    ("scale", 1450, "<d", 8),
    ("neighbours", 1458, "<i", 4),
]

REFERENCE = {
    "name": "Door",
    "roi": 1,
    "number": 2,
    "connection": "rtsp://cam\u00e9ra/\U0001F600",
    "image_capture": 0xA7,
    "folder": "/rec/\u65e5\u672c",
    "udp": 1,
    "stored": 1,
    "recording": 1,
    "cascade": "/c/faces.xml",
    "scale": 1.30,
    "neighbours": 4,
}


def pattern(offset):
    return (offset * 7 + 3) % 251 + 1  # never 0, so a cleared byte shows


def pack_record(values):
    record = bytearray(pattern(i) for i in range(SIZE))
    for name, offset, kind, size in FIELDS:
        value = values[name]
        if kind == "text":
            encoded = value.encode("utf-16-le")
            field = encoded + b"\x00" * (2 * size - len(encoded))
            record[offset:offset + 2 * size] = field
        else:
            struct.pack_into(kind, record, offset, value)
    return bytes(record)


def read_text(data, offset, units):
    raw = data[offset:offset + 2 * units]
    for i in range(0, len(raw), 2):
        if raw[i:i + 2] == b"\x00\x00":
            raw = raw[:i]
            break
    return raw.decode("utf-16-le", errors="surrogatepass")


def read_record(data):
    assert len(data) == SIZE, len(data)
    for name, offset, kind, size in FIELDS:
        if kind == "text":
            value = read_text(data, offset, size)
            print("%s=%s" % (name, value.encode("utf-8", errors="surrogatepass").hex()))
        else:
            print("%s=%r" % (name, struct.unpack_from(kind, data, offset)[0]))
    owned = set()
    for name, offset, kind, size in FIELDS:
        owned.update(range(offset, offset + (2 * size if kind == "text" else size)))
    print("reserved=" + bytes(data[i] for i in range(SIZE) if i not in owned).hex())


def read_datagram(data):
    assert len(data) == 96, len(data)
    number, name, x, y, w, h, zero, weight = struct.unpack("<i64s4iid", data)
    text = read_text(name, 0, 32)
    print("number=%d" % number)
    print("name=%s" % text.encode("utf-8", errors="surrogatepass").hex())
    print("rect=%d,%d,%d,%d" % (x, y, w, h))
    print("count=%d" % zero)
    print("weight=%s" % struct.pack("<d", weight).hex())


def main():
    command = sys.argv[1]
    if command == "pack-record":
        sys.stdout.buffer.write(pack_record(REFERENCE))
    elif command == "read-record":
        read_record(sys.stdin.buffer.read())
    elif command == "read-datagram":
        read_datagram(sys.stdin.buffer.read())
    else:
        sys.exit("unknown command " + command)


main()
