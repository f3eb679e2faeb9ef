#!/usr/bin/python3
"""Checks the one include rule of the tree: no program folder includes another program's
folder, the shared folders include no program folder and nothing of tools/, and they include
one another only downwards, in their order. The rule
holds for the build's link lines as well: a library or executable of one program links no library that another program's
folder defines, so a dependency cannot come back through CMake once its #includes are gone.

Usage: check_includes.py SOURCE_DIR   (exit 0: the rule holds; 1: each breach printed)

Programs may include (and link) the shared folders (platform/, foundation/, widgets/,
formats/, detection/) and tools/common/ (the tools' protocol); the shared folders lie below the
tools' protocol, which takes the cascade file's words from formats/cascade/. The shared folders
keep an order: platform/ (the OS layer) includes none of the others; foundation/ and formats/
sit on platform/; widgets/ on platform/ and foundation/; detection/ (plain C++ on OpenCV and Qt
Core, no windows) on platform/ and formats/. Test code (a
tests/ or testing/ folder) may also include tools/synth/, the generator of test data. bench/
measures every program and fuzz/ feeds every program's readers: both may include anything.

Link lines are target_link_libraries() and the LIBS of the tree's own test and benchmark
functions, read from every CMakeLists.txt; a linked name counts when some CMakeLists.txt of the
tree defines it (add_library, its ALIAS names included), so Qt, OpenCV and GoogleTest pass.
"""
import os
import re
import sys

SHARED = {"platform", "foundation", "widgets", "formats", "detection"}
# The shared folders each shared folder may use: platform < foundation < widgets, and
# platform < formats < detection.
SHARED_BELOW = {
    "platform": set(),
    "foundation": {"platform"},
    "widgets": {"platform", "foundation"},
    "formats": {"platform"},
    "detection": {"platform", "formats"},
}
SHARED_ORDER = "platform/ < foundation/ < widgets/, platform/ < formats/ < detection/"
TOOLS_SHARED = {"tools/common"}
TEST_DATA = "tools/synth"
FREE = {"bench", "fuzz"}
SKIPPED_FOLDERS = {".git", ".ci", "cmake", "scripts"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CMAKE_FILE = "CMakeLists.txt"
# A CMake word: a quoted argument, a parenthesis, or a run of anything else.
CMAKE_TOKEN = re.compile(r'"(?:[^"\\]|\\.)*"|[()]|[^\s()"]+')
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES",
                 "debug", "optimized", "general"}
# The tree's own functions that link their LIBS, with the other keywords that end that list.
LIBS_FUNCTIONS = {"vorandel_add_gtest": {"NAME", "SOURCES", "GUI", "TIMEOUT"},
                  "vorandel_add_benchmark": {"NAME", "SOURCES"}}


def unit_of(parts):
    """The folder a path belongs to: a top folder, or tools/<name> inside tools/."""
    if parts[0] == "tools" and len(parts) > 2:
        return "tools/" + parts[1]
    return parts[0]


def is_test_code(parts):
    return "tests" in parts[:-1] or "testing" in parts[:-1]


def may_use(source, target, parts):
    """Whether code of `source` (its path split in `parts`) may include or link `target`."""
    if target == source:
        return True
    if target in SHARED:
        return source not in SHARED or target in SHARED_BELOW[source]
    if target in TOOLS_SHARED:
        return source not in SHARED
    return target == TEST_DATA and is_test_code(parts)


def files_of_tree(root):
    """(path, its parts below root) of every file outside the skipped folders and the top."""
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        parts_of_folder = [] if relative == "." else relative.split(os.sep)
        if parts_of_folder and (parts_of_folder[0] in SKIPPED_FOLDERS or parts_of_folder[0].startswith("build")):
            subfolders[:] = []
            continue
        subfolders[:] = [s for s in subfolders if not s.startswith(".")]
        if not parts_of_folder:
            continue  # files at the top include and link nothing of interest
        for name in sorted(files):
            yield os.path.join(folder, name), parts_of_folder + [name]


def include_breaches(path, parts, top_folders):
    source = unit_of(parts)
    found = []
    with open(path, encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target_parts = match.group(1).split("/")
            if len(target_parts) < 2 or target_parts[0] not in top_folders:
                continue  # a file beside this one, or a system header
            if not may_use(source, unit_of(target_parts), parts):
                found.append("%s:%d: %s includes %s" % ("/".join(parts), number, source, match.group(1)))
    return found


def cmake_commands(path):
    """(command name, [(argument, line number)]) of every command call in a CMake file."""
    tokens = []
    with open(path, encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            for match in CMAKE_TOKEN.finditer(line):
                word = match.group(0)
                if word.startswith("#"):
                    break  # a comment runs to the end of the line
                tokens.append((word.strip('"'), number))
    commands = []
    index = 0
    while index + 1 < len(tokens):
        if tokens[index + 1][0] != "(" or tokens[index][0] in ("(", ")"):
            index += 1
            continue
        name = tokens[index][0].lower()
        arguments, depth, index = [], 1, index + 2
        while index < len(tokens) and depth:
            word = tokens[index]
            depth += {"(": 1, ")": -1}.get(word[0], 0)
            if depth and word[0] not in ("(", ")"):
                arguments.append(word)
            index += 1
        commands.append((name, arguments))
    return commands


def linked_names(name, arguments):
    """The names a command links, with their lines."""
    if name == "target_link_libraries":
        return [word for word in arguments[1:] if word[0] not in LINK_KEYWORDS]
    if name in LIBS_FUNCTIONS:
        names, listing = [], False
        for word in arguments:
            if word[0] == "LIBS":
                listing = True
            elif word[0] in LIBS_FUNCTIONS[name]:
                listing = False
            elif listing:
                names.append(word)
        return names
    return []


def link_breaches(cmake_files):
    """Links from one program to a library another program's folder defines."""
    defined = {}  # library name (and its ALIAS names) -> the folder that defines it
    for path, parts in cmake_files:
        for name, arguments in cmake_commands(path):
            if name == "add_library" and arguments:
                defined[arguments[0][0]] = unit_of(parts)
    found = []
    for path, parts in cmake_files:
        source = unit_of(parts)
        if source in FREE:
            continue
        for name, arguments in cmake_commands(path):
            for linked, number in linked_names(name, arguments):
                target = defined.get(linked)
                if target is not None and not may_use(source, target, parts):
                    found.append("%s:%d: %s links %s (%s)" % ("/".join(parts), number, source, linked, target))
    return found


def breaches(root):
    top_folders = {entry for entry in os.listdir(root) if os.path.isdir(os.path.join(root, entry))}
    found = []
    cmake_files = []
    for path, parts in files_of_tree(root):
        if parts[-1] == CMAKE_FILE:
            cmake_files.append((path, parts))
        elif parts[-1].endswith(SOURCE_SUFFIXES) and unit_of(parts) not in FREE:
            found += include_breaches(path, parts, top_folders)
    return found + link_breaches(cmake_files)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    found = breaches(sys.argv[1])
    for line in found:
        print(line)
    if found:
        print("%d include(s) or link(s) break the rule: move what two programs share to %s or tools/common/, "
              "and keep the shared folders in their order (%s)."
              % (len(found), ", ".join(sorted(s + "/" for s in SHARED)), SHARED_ORDER))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
