#!/usr/bin/python3
"""Checks the one include rule of the tree: no program folder includes another program's
folder, and the shared folders include no program folder and nothing of tools/.

Usage: check_includes.py SOURCE_DIR   (exit 0: the rule holds; 1: each breach printed)

Programs may include the shared folders (platform/, foundation/, widgets/, formats/,
detection/) and tools/common/ (the tools' protocol); the shared folders lie below the tools'
protocol, which takes the cascade file's words from formats/cascade/. Test code (a tests/ or
testing/ folder) may also include tools/synth/, the generator of test data. bench/ measures
every program and fuzz/ feeds every program's readers: both may include anything.
"""
import os
import re
import sys

SHARED = {"platform", "foundation", "widgets", "formats", "detection"}
TOOLS_SHARED = {"tools/common"}
TEST_DATA = "tools/synth"
FREE = {"bench", "fuzz"}
SKIPPED_FOLDERS = {".git", ".ci", "cmake", "scripts"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def unit_of(parts):
    """The folder a path belongs to: a top folder, or tools/<name> inside tools/."""
    if parts[0] == "tools" and len(parts) > 2:
        return "tools/" + parts[1]
    return parts[0]


def is_test_code(parts):
    return "tests" in parts[:-1] or "testing" in parts[:-1]


def breaches(root):
    top_folders = {entry for entry in os.listdir(root) if os.path.isdir(os.path.join(root, entry))}
    found = []
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        parts_of_folder = [] if relative == "." else relative.split(os.sep)
        if parts_of_folder and (parts_of_folder[0] in SKIPPED_FOLDERS or parts_of_folder[0].startswith("build")):
            subfolders[:] = []
            continue
        subfolders[:] = [s for s in subfolders if not s.startswith(".")]
        if not parts_of_folder:
            continue  # files at the top include nothing of interest
        for name in files:
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            parts = parts_of_folder + [name]
            source = unit_of(parts)
            if source in FREE:
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target_parts = match.group(1).split("/")
                    if len(target_parts) < 2 or target_parts[0] not in top_folders:
                        continue  # a file beside this one, or a system header
                    target = unit_of(target_parts)
                    if target == source or target in SHARED:
                        continue
                    if target in TOOLS_SHARED and source not in SHARED:
                        continue
                    if target == TEST_DATA and is_test_code(parts):
                        continue
                    found.append("%s:%d: %s includes %s" % ("/".join(parts), number, source, match.group(1)))
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    found = breaches(sys.argv[1])
    for line in found:
        print(line)
    if found:
        print("%d include(s) break the rule: move what two programs share to %s or tools/common/."
              % (len(found), ", ".join(sorted(s + "/" for s in SHARED))))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
