#!/usr/bin/env python3
"""Reads the headers of an AVI file with struct alone and prints them as JSON:
the video stream's handler, width, height, microseconds per frame and total frames."""
import json
import struct
import sys


def chunks(data, start, end):
    pos = start
    while pos + 8 <= end:
        fourcc, size = struct.unpack_from("<4sI", data, pos)
        yield fourcc, pos + 8, size
        pos += 8 + size + (size & 1)


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    riff, _, kind = struct.unpack_from("<4sI4s", data, 0)
    if riff != b"RIFF" or kind != b"AVI ":
        print(json.dumps({"error": "not an AVI file"}))
        return 1
    result = {}
    for fourcc, body, size in chunks(data, 12, len(data)):
        if fourcc == b"LIST" and data[body:body + 4] == b"hdrl":
            for inner, ibody, isize in chunks(data, body + 4, body + size):
                if inner == b"avih":
                    usec, _, _, _, total = struct.unpack_from("<5I", data, ibody)
                    result["microSecPerFrame"] = usec
                    result["totalFrames"] = total
                    width, height = struct.unpack_from("<2I", data, ibody + 32)
                    result["width"], result["height"] = width, height
                elif inner == b"LIST" and data[ibody:ibody + 4] == b"strl" and "handler" not in result:
                    for sub, sbody, _ in chunks(data, ibody + 4, ibody + isize):
                        if sub == b"strh":
                            kind, handler = struct.unpack_from("<4s4s", data, sbody)
                            if kind == b"vids":
                                result["handler"] = handler.decode("latin-1")
                                scale, rate = struct.unpack_from("<2I", data, sbody + 20)
                                length = struct.unpack_from("<I", data, sbody + 32)[0]
                                result["rate"], result["scale"], result["length"] = rate, scale, length
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
