#!/usr/bin/python3
"""Cases of the include rule, each on a small tree of its own."""
import os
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


if __name__ == "__main__":
    unittest.main()
