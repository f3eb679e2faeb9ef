#!/usr/bin/python3
"""Cases of the include rule, each on a small tree of its own."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_includes  # noqa: E402


def tree_with(files):
    """A temporary tree holding `files` ({path: text}); the caller cleans it up."""
    root = tempfile.TemporaryDirectory(prefix="check-includes-")
    for path, text in files.items():
        full = os.path.join(root.name, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)
    return root


# Folders every case has, so that an include names a folder of the tree.
BASE = {
    "platform/Paths.h": "",
    "foundation/Toast.h": "",
    "widgets/CLegend.h": "",
    "formats/VecFile.h": "",
    "formats/cascade/CascadeWords.h": "",
    "detection/Cascade.h": "",
    "selector/core/Marking.h": "",
    "trainer/core/JobRecord.h": "",
    "tools/common/ToolProtocol.h": "",
    "tools/synth/Synth.h": "",
    "tools/vestrel/Vestrel.h": "",
    "bench/Bench.cpp": "",
    "fuzz/Fuzz.cpp": "",
}

# (name, file, its text, the breaches expected)
CASES = [
    ("a program includes the shared folders and itself", "selector/ui/Dlg.cpp",
     '#include "platform/Paths.h"\n#include "foundation/Toast.h"\n#include "widgets/CLegend.h"\n'
     '#include "formats/VecFile.h"\n#include "detection/Cascade.h"\n#include "selector/core/Marking.h"\n', 0),
    ("a tool includes the tools' protocol", "tools/vestrel/Main.cpp", '#include "tools/common/ToolProtocol.h"\n', 0),
    ("the tools' protocol includes the cascade file's words", "tools/common/ToolProtocol.h",
     '#include "formats/cascade/CascadeWords.h"\n', 0),
    ("a shared folder includes the tools' protocol", "detection/CascadeModel.h", '#include "tools/common/ToolProtocol.h"\n', 1),
    ("a shared folder includes a tool", "formats/cascade/CascadeXml.cpp", '#include "tools/vestrel/Vestrel.h"\n', 1),
    ("system headers and files beside it", "selector/ui/Dlg.cpp", "#include <QDialog>\n#include \"Dlg.h\"\n", 0),
    ("a program includes another program", "selector/ui/Dlg.cpp", '#include "trainer/core/JobRecord.h"\n', 1),
    ("a tool includes a program", "tools/vestrel/Main.cpp", '#include "trainer/core/JobRecord.h"\n', 1),
    ("a program includes a tool", "trainer/core/Run.cpp", '#include "tools/vestrel/Vestrel.h"\n', 1),
    ("a shared folder includes a program", "platform/Paths.cpp", '#include "selector/core/Marking.h"\n', 1),
    ("a program's tests include another program", "selector/tests/T.cpp", '# include "trainer/core/JobRecord.h"\n', 1),
    ("tests take the test data generator", "trainer/tests/T.cpp", '#include "tools/synth/Synth.h"\n', 0),
    ("a shared folder's tests take it too", "formats/tests/T.cpp", '#include "tools/synth/Synth.h"\n', 0),
    ("the program itself does not", "trainer/core/Run.cpp", '#include "tools/synth/Synth.h"\n', 1),
    ("benchmarks measure anything", "bench/SelectorBench.cpp", '#include "selector/core/Marking.h"\n', 0),
    ("fuzz targets feed any reader", "fuzz/Targets.cpp", '#include "trainer/core/JobRecord.h"\n', 0),
    ("each breach is told", "widgets/W.cpp", '#include "selector/core/Marking.h"\n#include "trainer/core/JobRecord.h"\n', 2),
]

# The order of the shared folders: (including folder, included folder, whether it may).
SHARED_ORDER = [
    ("platform", "foundation", False), ("platform", "widgets", False), ("platform", "formats", False),
    ("platform", "detection", False),
    ("foundation", "platform", True), ("foundation", "widgets", False), ("foundation", "formats", False),
    ("foundation", "detection", False),
    ("widgets", "platform", True), ("widgets", "foundation", True), ("widgets", "formats", False),
    ("widgets", "detection", False),
    ("formats", "platform", True), ("formats", "foundation", False), ("formats", "widgets", False),
    ("formats", "detection", False),
    ("detection", "platform", True), ("detection", "formats", True), ("detection", "foundation", False),
    ("detection", "widgets", False),
]
HEADER_OF = {"platform": "platform/Paths.h", "foundation": "foundation/Toast.h", "widgets": "widgets/CLegend.h",
             "formats": "formats/VecFile.h", "detection": "detection/Cascade.h"}
for source, target, allowed in SHARED_ORDER:
    verb = "may include" if allowed else "may not include"
    CASES.append(("%s %s %s" % (source, verb, target), source + "/Part.cpp",
                  '#include "%s"\n' % HEADER_OF[target], 0 if allowed else 1))
CASES += [
    ("a shared folder's tests keep the order", "formats/tests/T.cpp", '#include "detection/Cascade.h"\n', 1),
    ("the order holds below a shared folder's top", "formats/cascade/CascadeXml.cpp", '#include "widgets/CLegend.h"\n', 1),
    ("programs include every shared folder", "trainer/core/Run.cpp",
     "".join('#include "%s"\n' % header for header in HEADER_OF.values()), 0),
]


# The libraries every link case has, each defined in its folder's CMakeLists.txt.
LINK_BASE = {
    "platform/CMakeLists.txt": "add_library(vorandel_platform STATIC Paths.cpp)\n",
    "widgets/CMakeLists.txt": "add_library(vorandel_widgets STATIC W.cpp)\n",
    "detection/CMakeLists.txt": "add_library(vorandel_detection STATIC C.cpp)\n"
                                "add_library(vorandel::detection ALIAS vorandel_detection)\n",
    "filetools/CMakeLists.txt": "add_library(vorandel_filetools STATIC F.cpp)\n"
                                "add_library(vorandel::filetools ALIAS vorandel_filetools)\n",
    "selector/core/CMakeLists.txt": "add_library(vorandel_selector_core STATIC Marking.cpp)\n",
    "tools/common/CMakeLists.txt": "add_library(vorandel_tool_protocol INTERFACE)\n",
    "tools/synth/CMakeLists.txt": "add_library(vorandel_synth STATIC Synth.cpp)\n",
}

# (name, CMake file, its text, the breaches expected)
LINK_CASES = [
    ("a program links the shared folders, its own and outside libraries", "selector/ui/CMakeLists.txt",
     "add_library(vorandel_selector_ui STATIC Dlg.cpp)\n"
     "target_link_libraries(vorandel_selector_ui PUBLIC vorandel_selector_core vorandel_platform\n"
     "  vorandel_widgets vorandel::detection vorandel_tool_protocol Qt6::Widgets opencv_core)\n", 0),
    ("a program's library links another program's", "selector/core/CMakeLists.txt",
     "add_library(vorandel_selector_core STATIC Marking.cpp)\n"
     "target_link_libraries(vorandel_selector_core PUBLIC\n  vorandel_platform vorandel_filetools Qt6::Core)\n", 1),
    ("through its alias", "selector/CMakeLists.txt",
     "target_link_libraries(Quorrel PRIVATE vorandel::filetools)\n", 1),
    ("a program's tests link another program", "selector/tests/CMakeLists.txt",
     "vorandel_add_gtest(NAME selector_tests GUI\n  SOURCES T.cpp\n  LIBS vorandel_selector_core vorandel_filetools)\n", 1),
    ("a test's sources are no link", "selector/tests/CMakeLists.txt",
     "vorandel_add_gtest(NAME selector_tests SOURCES vorandel_filetools LIBS vorandel_selector_core)\n", 0),
    ("a shared folder links a program", "widgets/tests/CMakeLists.txt",
     "target_link_libraries(widget_probe PRIVATE vorandel_widgets vorandel_selector_core)\n", 1),
    ("tests link the test data generator", "selector/tests/CMakeLists.txt",
     "target_link_libraries(selector_probe PRIVATE vorandel_synth)\n", 0),
    ("the program itself does not", "selector/ui/CMakeLists.txt",
     "target_link_libraries(vorandel_selector_ui PRIVATE vorandel_synth)\n", 1),
    ("benchmarks link anything", "bench/CMakeLists.txt",
     "vorandel_add_benchmark(NAME b SOURCES B.cpp LIBS vorandel_filetools vorandel_selector_core)\n", 0),
    ("a shared folder links one below it", "detection/tests/CMakeLists.txt",
     "vorandel_add_gtest(NAME detection_tests SOURCES T.cpp LIBS vorandel::detection vorandel_platform)\n", 0),
    ("a shared folder links one it may not use", "detection/CMakeLists.txt",
     "add_library(vorandel_detection STATIC C.cpp)\n"
     "add_library(vorandel::detection ALIAS vorandel_detection)\n"
     "target_link_libraries(vorandel_detection PUBLIC vorandel_platform vorandel_widgets)\n", 1),
    ("platform links nothing above it", "platform/tests/CMakeLists.txt",
     "target_link_libraries(platform_probe PRIVATE vorandel_platform vorandel::detection)\n", 1),
    ("a link in a comment is no link", "selector/core/CMakeLists.txt",
     "add_library(vorandel_selector_core STATIC Marking.cpp)\n"
     "# target_link_libraries(vorandel_selector_core PUBLIC vorandel_filetools)\n"
     "target_link_libraries(vorandel_selector_core PUBLIC vorandel_platform) # not vorandel_filetools\n", 0),
]


def breaches_in(files):
    root = tree_with(files)
    try:
        return check_includes.breaches(root.name)
    finally:
        root.cleanup()


def command_line_on(files):
    """The checker run as a command on a tree of `files`."""
    root = tree_with(files)
    try:
        return subprocess.run([sys.executable, check_includes.__file__, root.name],
                              capture_output=True, text=True, check=False)
    finally:
        root.cleanup()


class IncludeRule(unittest.TestCase):
    def test_cases(self):
        for name, path, text, expected in CASES:
            with self.subTest(name):
                files = dict(BASE)
                files[path] = text
                root = tree_with(files)
                try:
                    found = check_includes.breaches(root.name)
                finally:
                    root.cleanup()
                self.assertEqual(len(found), expected, found)
                for line in found:
                    self.assertTrue(line.startswith(path + ":"), line)



class LinkRule(unittest.TestCase):
    def test_cases(self):
        for name, path, text, expected in LINK_CASES:
            with self.subTest(name):
                files = dict(BASE)
                files.update(LINK_BASE)
                files[path] = text
                found = breaches_in(files)
                self.assertEqual(len(found), expected, found)
                for line in found:
                    self.assertTrue(line.startswith(path + ":"), line)

    def test_a_breach_names_the_line_the_library_and_its_folder(self):
        files = dict(BASE)
        files.update(LINK_BASE)
        files["selector/core/CMakeLists.txt"] = (
            "add_library(vorandel_selector_core STATIC Marking.cpp)\n"
            "target_link_libraries(vorandel_selector_core PUBLIC\n"
            "  vorandel_platform\n"
            "  vorandel_filetools)\n")
        self.assertEqual(breaches_in(files),
                         ["selector/core/CMakeLists.txt:4: selector links vorandel_filetools (filetools)"])

    def test_the_command_line_names_the_order_of_the_shared_folders(self):
        files = dict(BASE)
        files["platform/Paths.cpp"] = '#include "detection/Cascade.h"\n'
        result = command_line_on(files)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("platform/Paths.cpp:1: platform includes detection/Cascade.h", result.stdout)
        self.assertIn("platform/ < foundation/ < widgets/, platform/ < formats/ < detection/", result.stdout)

    def test_the_command_line_fails_on_a_forbidden_link(self):
        files = dict(BASE)
        files.update(LINK_BASE)
        files["selector/CMakeLists.txt"] = "target_link_libraries(Quorrel PRIVATE vorandel_filetools)\n"
        result = command_line_on(files)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("selector/CMakeLists.txt:1: selector links vorandel_filetools (filetools)", result.stdout)


if __name__ == "__main__":
    unittest.main()
