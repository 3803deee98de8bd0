#!/usr/bin/env python3
"""The README check on small trees: it must name what is missing and pass what exists."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "check_readme.py")

BUILD_SH = """#!/usr/bin/env bash
case "$cmd" in
  test)
    ;;
  run)
    ;;
esac
"""
FILES = {
    "build.sh": BUILD_SH,
    "host/engine.cpp": "",
    "tools/CMakeLists.txt": "add_test(NAME test_host_first_screens_direct COMMAND x)\nadd_executable(ruxal_test_host x.c)\n",
    "tools/runner/CMakeLists.txt": "add_executable(ruxal_runner_tool main.cpp)\n"
                                   "set_target_properties(ruxal_runner_tool PROPERTIES OUTPUT_NAME ruxal_runner)\n",
    # The README's commands as tests run them: through a variable, the target's file, the
    # source folder and an output folder of the test's own.
    "tests/tree/CMakeLists.txt": "set(fx ${PROJECT_SOURCE_DIR}/tests/fx)\n"
                                 "add_test(NAME Tree.Runner COMMAND python3 run.py \"out\\n\" --\n"
                                 "  $<TARGET_FILE:ruxal_runner_tool> --out ${CMAKE_CURRENT_BINARY_DIR}/o ${fx}/a.cm)\n"
                                 "add_test(NAME Tree.Host COMMAND ruxal_test_host --out x)\n",
    "docs/tests.md": "See `docs/limits.md`.\n",
    "docs/limits.md": "",
}


def run_check(readme):
    with tempfile.TemporaryDirectory() as root:
        files = dict(FILES, **{"README.md": readme})
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class ReadmeCheck(unittest.TestCase):
    def test_cases(self):
        rows = [
            # name, README text, what the check must name (empty: it passes)
            ("existing names", "`host/engine.cpp`, `./build.sh test`, `ctest -R first_screens`, ![x](docs/tests.md)\n", []),
            ("missing file", "Read `host/gone.cpp`.\n", ["'host/gone.cpp' does not exist"]),
            ("missing link", "![picture](docs/missing.png)\n", ["'docs/missing.png' does not exist"]),
            ("unknown verb", "Run `./build.sh deploy`.\n", ["no verb 'deploy'"]),
            ("unknown test", "Run `ctest -R no_such_case`.\n", ["no test matches"]),
            ("folder heading a row", "| `gone/` | a folder |\n", ["'gone/' does not exist"]),
            ("what a build writes", "Look at `build/run-output/first/title.png`.\n", []),
            ("still to come", "| 3D | `scene3d/` (to come) |\n`common/sellundra/` (to come)\n", []),
            ("commands tests run", "`build/tools/ruxal_test_host --out x`, `build/tools/ruxal_test_host`\n"
             "    EGL_PLATFORM=surfaceless build/tools/ruxal_runner --out build/mine tests/fx/a.cm\n", []),
            ("a command no test runs", "`build/tools/ruxal_runner tests/fx/b.cm`\n", ["no test runs"]),
            ("a command with other words", "    build/tools/ruxal_runner --out build/o tests/fx/a.cm --more\n",
             ["no test runs"]),
            ("a tool in a sub-folder", "`build/tools/runner/ruxal_runner a.cm`\n",
             ["built into build/tools/ itself", "no test runs"]),
            ("an unknown tool", "`build/tools/ruxal_gone a.cm`\n", ["no tool of that name is built", "no test runs"]),
            ("placeholders and lone names", "`tests/fuzz/fuzz_<name>.cpp`, `frame_NNNN.png`, `save/`\n", []),
        ]
        for name, readme, expected in rows:
            with self.subTest(name):
                status, out = run_check(readme)
                lines = [line for line in out.splitlines() if line.startswith("README.md:")]
                self.assertEqual(len(lines), len(expected), out)
                for want, got in zip(expected, lines):
                    self.assertIn(want, got)
                self.assertEqual(status, 1 if expected else 0, out)


if __name__ == "__main__":
    unittest.main()
