#!/usr/bin/env python3
"""The Lindrel compiler's profile training (tools/profile_compiler.sh) with stand-in trainers, and
its build rules (cmake/compiler_profile.cmake) configured in a small project with GCC and clang.

  compiler_profile_test.py [CMAKE]
"""
import hashlib
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(REPO, "tools", "profile_compiler.sh")
CMAKE = sys.argv.pop(1) if len(sys.argv) > 1 else "cmake"

# Stand-ins: the generator writes its program, the trainer records a "count" for each source it
# compiles into the folder of LLVM_PROFILE_FILE, as the real ones would. TRAINER_FAILS_ON names a
# source on which it ends by a signal; TRAINER_COUNT changes what it records.
GENERATOR = """#!/bin/sh
echo "generated" > "$2"
"""
TRAINER = """#!/bin/sh
for a; do src=$a; done
case "$src" in *"${TRAINER_FAILS_ON:-none}") kill -SEGV $$ ;; esac
raw=$(dirname "$LLVM_PROFILE_FILE")
echo "${src##*/} ${TRAINER_COUNT:-1}" >> "$raw/$TRAINER_FILE"
[ "${src##*/}" = "broken.lin" ] && exit 1
exit 0
"""
MERGE = """#!/bin/sh
# merge -o OUT RAW...
out=$3; shift 3
cat "$@" > "$out"
"""


def write_tool(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return path


class Training(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.out = os.path.join(self.root, "profile")
        self.generator = write_tool(self.root, "gen", GENERATOR)
        self.trainer = write_tool(self.root, "trainer", TRAINER)
        self.merge = write_tool(self.root, "merge", MERGE)
        self.game = os.path.join(self.root, "game.lin")
        open(self.game, "w").close()

    def tearDown(self):
        shutil.rmtree(self.root)

    def train(self, kind, *games, **env):
        env.setdefault("TRAINER_FILE", "unit.gcda" if kind == "gnu" else "1.profraw")
        done = subprocess.run(
            ["bash", SCRIPT, kind, self.trainer, self.generator, self.merge if kind == "clang" else "-",
             self.out, self.root, *(games or (self.game,))],
            capture_output=True, text=True, env={**os.environ, **env})
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def read(self, name):
        with open(os.path.join(self.out, name)) as f:
            return f.read()

    def test_each_form_leaves_its_flags_and_a_marker_that_moves_only_with_the_profile(self):
        rows = [
            # kind, what the flags hold, the profile they name
            ("gnu", "-fprofile-use", "gcda/unit.gcda"),
            ("clang", "-fprofile-instr-use=", "compiler.profdata"),
        ]
        for kind, flag, profile in rows:
            with self.subTest(kind):
                shutil.rmtree(self.out, ignore_errors=True)
                self.assertEqual(self.train(kind), "")
                flags = self.read("use-flags.rsp")
                self.assertIn(flag, flags)
                self.assertIn(os.path.join(self.out, profile.split("/")[0]), flags)
                # The generated program and the game were both compiled into the profile.
                self.assertEqual(self.read(profile), "train.lin 1\ngame.lin 1\n")
                marker = self.read("profile_id.h")
                self.assertRegex(marker, r"^// [0-9a-f]{40}$")
                # The same profile again touches neither file: nothing recompiles.
                stamps = [os.stat(os.path.join(self.out, n)).st_mtime_ns for n in ("use-flags.rsp", "profile_id.h")]
                self.train(kind)
                self.assertEqual(stamps, [os.stat(os.path.join(self.out, n)).st_mtime_ns
                                          for n in ("use-flags.rsp", "profile_id.h")])
                # Another profile moves the marker, which every unit includes.
                self.train(kind, TRAINER_COUNT="2")
                self.assertNotEqual(self.read("profile_id.h"), marker)
                self.assertEqual(self.read(profile), "train.lin 2\ngame.lin 2\n")

    def test_a_failed_training_builds_without_a_profile_and_says_so_once(self):
        broken = os.path.join(self.root, "broken.lin")
        open(broken, "w").close()
        rows = [
            # what fails, the environment, the line expected
            ("a crash", {"TRAINER_FAILS_ON": "game.lin"}, "the trainer failed on game.lin (exit status 139)"),
            ("nothing recorded", {"TRAINER_FILE": "unused.txt"}, "the trainer recorded nothing"),
        ]
        for kind in ("gnu", "clang"):
            for name, env, line in rows:
                with self.subTest(kind=kind, failure=name):
                    shutil.rmtree(self.out, ignore_errors=True)
                    self.train(kind)
                    self.assertNotEqual(self.read("use-flags.rsp"), "")
                    # A good profile of older sources is not kept past a failed training.
                    said = self.train(kind, **env)
                    self.assertEqual(said, "Lindrel compiler profile: %s; the compiler is built without a profile\n" % line)
                    self.assertEqual(self.read("use-flags.rsp"), "")
                    self.assertEqual(self.read("profile_id.h"), "// none")
        with self.subTest("a program with errors still trains"):
            shutil.rmtree(self.out, ignore_errors=True)
            self.assertEqual(self.train("gnu", self.game, broken), "")
            self.assertIn("-fprofile-use", self.read("use-flags.rsp"))


# A small project in the library's place: its units compiled both ways, a trainer and the tools
# the training command names.
PROJECT = """cmake_minimum_required(VERSION 3.25)
project(ProfileRules CXX)
set(CMAKE_UNITY_BUILD ON)
list(APPEND CMAKE_MODULE_PATH {repo}/cmake)
include(compiler_profile)
file(WRITE ${{CMAKE_BINARY_DIR}}/empty.cpp "")
add_library(ruxal_lindrel_runtime STATIC ${{CMAKE_BINARY_DIR}}/empty.cpp)
add_library(ruxal_vm STATIC ${{CMAKE_BINARY_DIR}}/empty.cpp)
add_executable(ruxal_script_program_gen ${{CMAKE_BINARY_DIR}}/empty.cpp)
add_library(lib STATIC a.cpp b.cpp c.cpp)
set_source_files_properties(a.cpp c.cpp PROPERTIES UNITY_GROUP b0)
set_source_files_properties(b.cpp PROPERTIES UNITY_GROUP b1)
set_target_properties(lib PROPERTIES UNITY_BUILD_MODE GROUP)
ruxal_compiler_profile(lib)
"""


def compile_lines(ninja, target):
    """The FLAGS of each object of TARGET, by its unit's file name."""
    found = {}
    lines = ninja.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("build CMakeFiles/%s.dir/" % target) and ".o:" in line:
            unit = line.split(":", 1)[1].split()[1]
            block = lines[i + 1:lines.index("", i)]
            found[os.path.basename(unit)] = " ".join(l for l in block if l.strip().startswith("FLAGS ="))
    return found


class BuildRules(unittest.TestCase):
    def configure(self, compiler, profile, *more, fails=False):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT.format(repo=REPO))
        for name, text in (("a.cpp", "static int f() { return 1; }\n"), ("b.cpp", "static int f() { return 2; }\n"),
                           ("c.cpp", "int c() { return 3; }\n")):
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        self.root = root
        build = os.path.join(root, "build")
        done = subprocess.run([CMAKE, "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_CXX_COMPILER=" + compiler,
                               "-DRUXAL_COMPILER_PROFILE=" + profile, *more], capture_output=True, text=True)
        if fails:
            self.assertNotEqual(done.returncode, 0)
            return build, done.stderr
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(os.path.join(build, "build.ninja")) as f:
            return build, f.read()

    def test_both_compilers_record_and_read_the_same_units(self):
        rows = [
            # compiler, the copy's recording flag, what only GCC needs
            ("g++", "-fprofile-generate", "-dumpdir compiler-profile/aux/"),
            ("clang++", "-fprofile-instr-generate=", None),
        ]
        for compiler, record, dumpdir in rows:
            if not shutil.which(compiler):
                continue
            with self.subTest(compiler):
                build, ninja = self.configure(compiler, "ON")
                library, copy = compile_lines(ninja, "lib"), compile_lines(ninja, "lib_training")
                # The batches, each as one unit of both targets, named as CMake names them.
                self.assertEqual(sorted(library), ["unity_b0_cxx.cxx", "unity_b1_cxx.cxx"])
                self.assertEqual(sorted(copy), sorted(library))
                with open(os.path.join(build, "compiler-profile", "units", "unity_b0_cxx.cxx")) as f:
                    self.assertEqual(f.read(), '#include "%s/a.cpp"\n#include "%s/c.cpp"\n' % (self.root, self.root))
                for unit, flags in library.items():
                    self.assertIn("@%s/compiler-profile/use-flags.rsp" % build, flags)
                    self.assertIn("-include %s/compiler-profile/profile_id.h" % build, flags)
                    self.assertNotIn(record, flags)
                    self.assertIn(record, copy[unit])
                    self.assertNotIn("use-flags.rsp", copy[unit])
                    if dumpdir:
                        self.assertIn(dumpdir, flags)
                        self.assertIn(dumpdir, copy[unit])
                # The library waits for the training, which runs the trainer the copy links.
                self.assertIn("Training the Lindrel compiler's profile", ninja)
                # It runs again when the copy changes, not when only the trainer is linked again.
                training = re.search(r"build compiler-profile/trained.stamp [^\n]*: CUSTOM_COMMAND ([^\n]*)", ninja).group(1)
                inputs, after = training.split(" || ")
                self.assertRegex(inputs, r"^liblib_training\.a ")
                self.assertNotIn("ruxal_lindrelc_training", inputs)
                self.assertIn("ruxal_lindrelc_training", after.split())

    def test_a_ready_clang_profile_is_read_as_it_is(self):
        data = os.path.join(tempfile.mkdtemp(), "host.profdata")
        self.addCleanup(shutil.rmtree, os.path.dirname(data))
        with open(data, "w") as f:
            f.write("profile")
        if shutil.which("clang++"):
            build, ninja = self.configure("clang++", "OFF", "-DRUXAL_COMPILER_PROFILE_DATA=" + data)
            self.assertNotIn("lib_training", ninja)
            library = compile_lines(ninja, "lib")
            self.assertEqual(sorted(library), ["unity_b0_cxx.cxx", "unity_b1_cxx.cxx"])
            for flags in library.values():
                self.assertIn("-fprofile-instr-use=" + data, flags)
                self.assertIn("-include %s/compiler-profile/profile_id.h" % build, flags)
            with open(os.path.join(build, "compiler-profile", "profile_id.h")) as f:
                self.assertEqual(f.read(), "// %s\n" % hashlib.sha1(b"profile").hexdigest())
        if shutil.which("g++"):
            _, said = self.configure("g++", "OFF", "-DRUXAL_COMPILER_PROFILE_DATA=" + data, fails=True)
            self.assertIn("RUXAL_COMPILER_PROFILE_DATA is a clang profile", said)

    def test_off_leaves_the_library_alone(self):
        compiler = "g++" if shutil.which("g++") else "clang++"
        _, ninja = self.configure(compiler, "OFF")
        self.assertNotIn("lib_training", ninja)
        self.assertNotIn("compiler-profile", ninja)
        self.assertEqual(sorted(compile_lines(ninja, "lib")), ["unity_b0_cxx.cxx", "unity_b1_cxx.cxx"])


if __name__ == "__main__":
    unittest.main()
