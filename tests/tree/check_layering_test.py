#!/usr/bin/env python3
"""The layering check on small trees: it must name an upward or sideways include and pass the rest."""
import os
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.join(os.path.dirname(__file__), "..", "..")
CHECK = os.path.join(REPO, "tools", "check_layering.py")

CMAKE = """set(RUXAL_SUBSYSTEM_DIRS
  sdl3
  base
  common/lower
  common/lower/upper  # a folder inside another is its own layer
  vm
  lindrel/runtime
  lindrel/compiler
  calmeth
  sorvath
  host
)
set(RUXAL_SIBLING_DIRS lindrel calmeth
  sorvath)
"""


def run_check(files, cmake=CMAKE):
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
            f.write(cmake)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


HEADERS = {
    "base/b.h": "",
    "common/lower/l.h": "",
    "common/lower/upper/u.h": "",
    "host/h.h": "",
    "vm/v.h": "",
    "lindrel/runtime/r.h": "",
    "calmeth/c.h": "",
    "sorvath/s.h": "",
    "sdl3/drivers/driver.h": "",
    "sdl3/s.h": "",
}


class LayeringCheck(unittest.TestCase):
    def test_cases(self):
        rows = [
            # name, file, its text, upward includes expected
            ("down", "common/lower/upper/x.cpp", '#include "base/b.h"\n#include "common/lower/l.h"\n', []),
            ("own folder", "base/x.cpp", '#include "base/b.h"\n#include "b.h"\n', []),
            ("up", "base/x.cpp", '#include "common/lower/l.h"\n', ["base/x.cpp:1: includes common/lower/l.h"]),
            ("nested folder is higher", "common/lower/x.h", '\n#include "common/lower/upper/u.h"\n',
             ["common/lower/x.h:2: includes common/lower/upper/u.h"]),
            ("host drivers count with sdl3", "sdl3/x.cpp", '#include "sdl3/drivers/driver.h"\n', []),
            ("host drivers are still below host", "sdl3/drivers/x.cpp", '#include "host/h.h"\n',
             ["sdl3/drivers/x.cpp:1: includes host/h.h"]),
            ("tests stand above everything", "tests/base/t.cpp", '#include "host/h.h"\n', []),
            ("system headers are not ours", "base/x.cpp", '#include <host/h.h>\n', []),
            ("a core includes the machine below", "calmeth/x.cpp", '#include "vm/v.h"\n#include "base/b.h"\n', []),
            ("a core's own folders", "lindrel/compiler/x.cpp", '#include "lindrel/runtime/r.h"\n', []),
            ("a core includes a sibling listed before it", "calmeth/values/x.cpp",
             '#include "calmeth/c.h"\n#include "lindrel/runtime/r.h"\n',
             ["calmeth/values/x.cpp:2: includes lindrel/runtime/r.h (calmeth and lindrel are siblings)"]),
            ("a core includes a sibling listed after it", "lindrel/runtime/x.h", '#include "sorvath/s.h"\n',
             ["lindrel/runtime/x.h:1: includes sorvath/s.h (lindrel and sorvath are siblings)"]),
            ("a layer above the cores includes them all", "host/x.cpp",
             '#include "calmeth/c.h"\n#include "sorvath/s.h"\n#include "lindrel/runtime/r.h"\n', []),
        ]
        for name, path, text, expected in rows:
            with self.subTest(name):
                files = dict(HEADERS)
                files[path] = text
                status, out = run_check(files)
                lines = [line for line in out.splitlines() if " includes " in line]
                self.assertEqual(len(lines), len(expected), out)
                for want, got in zip(expected, lines):
                    self.assertTrue(got.startswith(want), got)
                self.assertEqual(status, 1 if expected else 0, out)

    def test_a_lost_sibling_list_fails(self):
        status, out = run_check({"calmeth/x.cpp": '#include "lindrel/runtime/r.h"\n', **HEADERS},
                                CMAKE.split("set(RUXAL_SIBLING_DIRS")[0])
        self.assertNotEqual(status, 0, out)


class TheRepositorysLayers(unittest.TestCase):
    """The layer and sibling lists of the repository's own CMakeLists.txt, on small trees."""

    def setUp(self):
        with open(os.path.join(REPO, "CMakeLists.txt"), encoding="utf-8") as f:
            self.cmake = f.read()

    def test_every_core_to_core_include_fails(self):
        # A folder of each core that the layer list places (lindrel itself is not a layer).
        cores = {"lindrel": "lindrel/runtime", "rxs2": "rxs2", "calmeth": "calmeth", "sorvath": "sorvath"}
        for own, own_dir in cores.items():
            for other, other_dir in cores.items():
                if own == other:
                    continue
                with self.subTest(f"{own} includes {other}"):
                    files = {f"{other_dir}/shared.h": "", f"{own_dir}/x.cpp": f'#include "{other_dir}/shared.h"\n'}
                    status, out = run_check(files, self.cmake)
                    self.assertEqual(status, 1, out)
                    self.assertIn(f"{own_dir}/x.cpp:1: includes {other_dir}/shared.h ({own} and {other} are siblings)", out)

    def test_the_heap_shared_from_below_passes_and_from_a_sibling_fails(self):
        rows = [
            # the Calmeth values once counted into the Lindrel runtime's heap
            ("lindrel/runtime/setup/script_heap.h", 1),
            ("system/memory/script_heap.h", 0),
            ("vm/natives/nested/limit.h", 0),
        ]
        for header, status_expected in rows:
            with self.subTest(header):
                files = {header: "", "calmeth/values/string/cm_string.cpp": f'#include "{header}"\n'}
                status, out = run_check(files, self.cmake)
                self.assertEqual(status, status_expected, out)


if __name__ == "__main__":
    unittest.main()
