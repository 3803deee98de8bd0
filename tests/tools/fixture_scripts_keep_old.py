#!/usr/bin/env python3
"""Runs the fixture scripts of tools/ over a copy of the tree, with stand-ins for the outside
tools they call: a stand-in that cuts its output and fails must leave the fixtures an earlier
run made byte for byte, nothing beside them, and the script must fail with the tool's message;
stand-ins that succeed must have every fixture replaced and nothing left beside them.

  fixture_scripts_keep_old.py SOURCE_ROOT
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

# The stand-in: writes to its output (the last argument naming a path, past a "FORMAT:" prefix,
# or stdout when there is none), then fails when told to, but only for outputs inside the tree,
# so that steps in the script's own temporary folders go through.
STAND_IN = r'''#!/usr/bin/env python3
import os, sys
root, mode = os.environ["FIXTURE_ROOT"], os.environ["FIXTURE_MODE"]
paths = [a.split(":", 1)[1] if ":/" in a else a for a in sys.argv[1:] if "/" in a]
out = paths[-1] if paths and not sys.argv[0].endswith(("ppmtobmp", "ppmtotga")) else None
inside = out is None or os.path.realpath(out).startswith(os.path.realpath(root) + "/")
failing = mode == "fail" and inside
text = b"cut" if failing else b"made " + os.path.basename(sys.argv[0]).encode()
if out is None:
    sys.stdout.buffer.write(text)
else:
    open(out, "wb").write(text)
if failing:
    sys.stderr.write(os.path.basename(sys.argv[0]) + ": no space left on the stand-in's disc\n")
    sys.exit(1)
'''

# script, fixture folder, fixtures an earlier run left, inputs beside them, stand-in tools
# (the ones named in capitals go through the environment), a fixture the script removes.
CASES = [
    ("make_sox_fixtures.sh", "tests/fixtures/sox", ["s16_stereo.wav", "s16_stereo.wav.pcm", "alaw.wav"], [],
     ["sox"], "alaw.wav.pcm"),
    ("make_assimp_gltf_fixtures.sh", "tests/fixtures/gltf/outside", ["bar_assimp.glb", "white_assimp.glb"],
     ["bar_blender.glb", "white_blender.glb"], ["assimp"], None),
    ("make_imagemagick_fixtures.sh", "tests/fixtures/imagemagick", ["bmp3_24.bmp", "bmp3_24.bmp.rgba",
     "netpbm_mapped.tga"], [], ["CONVERT", "ppmtobmp", "ppmtotga"], None),
]


def earlier(name):
    return f"{name} as an earlier run left it\n".encode()


def listing(folder):
    found = []
    for parent, dirs, files in os.walk(folder):
        found += [os.path.relpath(os.path.join(parent, f), folder) for f in files + dirs]
    return sorted(found)


def run_case(source, case, mode):
    script, folder, olds, inputs, tools, removed = case
    problems = []
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "tools"))
        shutil.copy(os.path.join(source, "tools", script), os.path.join(root, "tools", script))
        fixtures = os.path.join(root, folder)
        os.makedirs(fixtures)
        for name in olds + inputs + ([removed] if removed else []):
            with open(os.path.join(fixtures, name), "wb") as f:
                f.write(earlier(name))
        bin_dir = os.path.join(root, "stand-ins")
        os.makedirs(bin_dir)
        env = dict(os.environ, FIXTURE_ROOT=os.path.join(root, "tests"), FIXTURE_MODE=mode)
        for tool in tools:
            path = os.path.join(bin_dir, tool.lower())
            with open(path, "w") as f:
                f.write(STAND_IN)
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
            if tool.isupper():
                env[tool] = path
        env["PATH"] = bin_dir + os.pathsep + env["PATH"]
        before = listing(os.path.join(root, "tests"))
        run = subprocess.run(["sh", os.path.join(root, "tools", script)], env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        err = run.stderr.decode(errors="replace")
        after = listing(os.path.join(root, "tests"))
        if mode == "fail":
            if run.returncode == 0:
                problems.append("the script succeeded although a tool failed")
            if "no space left on the stand-in's disc" not in err:
                problems.append(f"the tool's message is not on stderr: {err!r}")
            for name in olds + ([removed] if removed else []):
                with open(os.path.join(fixtures, name), "rb") as f:
                    if f.read() != earlier(name):
                        problems.append(f"{name} lost its earlier bytes")
            if after != before:
                problems.append(f"the files changed from {before} to {after}")
        else:
            if run.returncode != 0:
                problems.append(f"the script failed: {err!r}")
            for name in olds:
                with open(os.path.join(fixtures, name), "rb") as f:
                    if f.read() == earlier(name):
                        problems.append(f"{name} was not replaced")
            left = [n for n in after if n.startswith(".") or "/." in n or "staging" in n]
            if left:
                problems.append(f"left beside the fixtures: {left}")
            if removed and os.path.exists(os.path.join(fixtures, removed)):
                problems.append(f"{removed} was not removed")
    return [f"{script} ({mode}): {p}" for p in problems]


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    problems = []
    for case in CASES:
        for mode in ("fail", "succeed"):
            problems += run_case(sys.argv[1], case, mode)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
