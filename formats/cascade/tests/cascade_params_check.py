#!/usr/bin/env python3
"""Checks the 14 training parameters cut out of a cascade file's text against Python's own XML
parser, for every cascade file in the given folders.

usage: cascade_params_check.py <formats_cascade_params_dump> <folder>...
"""
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

TAGS = ["stageType", "featureType", "height", "width", "boostType", "minHitRate",
        "maxFalseAlarm", "weightTrimRate", "maxDepth", "maxWeakCount", "maxCatCount",
        "featSize", "mode", "stageNum"]
LIMIT = 65536


def expected_values(path):
    root = ET.parse(path).getroot()
    values = []
    for tag in TAGS:
        element = next(root.iter(tag), None)
        values.append("" if element is None or element.text is None else element.text)
    return values


def main():
    dump = sys.argv[1]
    files = []
    for folder in sys.argv[2:]:
        files += sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".xml"))
    if not files:
        print("no cascade files found")
        return 1
    output = subprocess.run([dump] + files, check=True, capture_output=True, text=True).stdout
    ours = {}
    for line in output.splitlines():
        record = json.loads(line)
        ours[record["file"]] = record["values"]

    failures = 0
    for path in files:
        expected = expected_values(path)
        if ours.get(path) != expected:
            failures += 1
            print(f"MISMATCH {path}\n  ours:     {ours.get(path)}\n  expected: {expected}")
        # Every value that exists must lie within the part of the file that is read.
        with open(path, "rb") as f:
            head = f.read(LIMIT)
        for tag, value in zip(TAGS, expected):
            if value and f"</{tag}>".encode() not in head:
                failures += 1
                print(f"OUTSIDE 64 KiB {path}: {tag}")
    print(f"{len(files)} cascade files checked, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
