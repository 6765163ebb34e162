#!/usr/bin/env python3
"""Runs check-includes.py over small source trees: each case is a tree and
whether the check must refuse it, and for what."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-includes.py")

# The layer file most cases are checked against: a above b above c, and the
# hosts over the machine and the desktop.
LAYERS = """
a -> b c
b -> c
c ->
board ->
host/w -> machine desktop
machine ->
desktop ->
"""

CASES = [
    ("folders pointing down", {"a/x.cpp": '#include "b/y.h"', "b/y.h": "", "b/y.cpp": '#include "b/y.h"'}, LAYERS, None),
    ("an edge the layer file does not allow", {"b/y.cpp": '#include "a/x.h"', "a/x.h": ""}, LAYERS,
     "b/y.cpp: includes a/x.h, but b may not include a"),
    ("a folder the layer file does not name", {"d/z.cpp": '#include "c/w.h"', "c/w.h": ""}, LAYERS,
     "d is not in the layer file"),
    ("two folders in a loop", {"a/x.cpp": '#include "b/y.h"', "b/y.h": "", "b/y.cpp": '#include "a/x.h"', "a/x.h": ""},
     "a -> b\nb -> a", "folders include each other in a loop: a b"),
    ("a loop through three folders",
     {"a/x.h": '#include "b/y.h"', "b/y.h": '#include "c/z.h"', "c/z.h": "", "c/z.cpp": '#include "a/x.h"'},
     "a -> b\nb -> c\nc -> a", "folders include each other in a loop: a b c"),
    ("a layer file that allows a loop", {"a/x.h": ""}, "a -> b\nb -> a",
     "the layer file lets folders include each other in a loop: a b"),
    ("a layer file line without an arrow", {"a/x.h": ""}, "a b", ':1: not a line "folder -> folders"'),
    ("a folder named twice in the layer file", {"a/x.h": ""}, "a -> b\na -> c", ":2: a is named twice"),
    ("two units of a folder in a loop, through their sources",
     {"a/x.h": "", "a/x.cpp": '#include "a/y.h"', "a/y.h": "", "a/y.cpp": '#include "a/x.h"'}, LAYERS,
     "files include each other in a loop: a/x a/y"),
    ("a unit including its own header", {"a/x.h": "", "a/x.cpp": '#include "a/x.h"'}, LAYERS, None),
    ("a host including the program", {"host/w/w.cpp": '#include "program/shell/p.h"', "program/shell/p.h": ""}, LAYERS,
     "host/w/w.cpp: includes program/shell/p.h, but host/w may not include program/shell"),
    ("a host including the machine and the desktop",
     {"host/w/w.cpp": '#include "machine/m.h"\n#include "desktop/d.h"', "machine/m.h": "", "desktop/d.h": ""}, LAYERS,
     None),
    ("a host including the machine's inside", {"host/w/w.cpp": '#include "machine/s_inside.h"', "machine/s_inside.h": ""},
     LAYERS, "host/w/w.cpp: includes machine/s_inside.h, which is for machine alone"),
    ("the program including the machine's inside",
     {"board/b.cpp": '#include "machine/s_inside.h"', "machine/s_inside.h": ""}, "board -> machine\nmachine ->",
     "board/b.cpp: includes machine/s_inside.h, which is for machine alone"),
    ("the machine including its own inside",
     {"machine/m.cpp": '#include "machine/s_inside.h"', "machine/s_inside.h": ""}, LAYERS, None),
    ("a test may include anything",
     {"a/x_test.cpp": '#include "b/y.h"\n#include "b/z_inside.h"', "b/y.h": '#include "a/x.h"', "a/x.h": "",
      "b/z_inside.h": ""}, "a ->\nb -> a", None),
    ("a generated header outside the tree", {"a/x.cpp": '#include "font_table.h"'}, LAYERS, None),
]


class CheckIncludes(unittest.TestCase):
    def test_cases(self):
        for name, files, layers, refusal in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as src:
                layer_file = os.path.join(src, "layers.txt")
                with open(layer_file, "w", encoding="utf-8") as file:
                    file.write(layers + "\n")
                for path, text in files.items():
                    os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
                    with open(os.path.join(src, path), "w", encoding="utf-8") as file:
                        file.write(text + "\n")
                run = subprocess.run([sys.executable, CHECK, src, layer_file], capture_output=True, text=True)
                if refusal is None:
                    self.assertEqual((run.returncode, run.stderr), (0, ""))
                else:
                    self.assertEqual(run.returncode, 1)
                    self.assertIn(refusal, run.stderr)


if __name__ == "__main__":
    unittest.main()
