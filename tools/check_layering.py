#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher layer.

The layers are the folders of RUXAL_SUBSYSTEM_DIRS in the top CMakeLists.txt, lowest first.
A file belongs to the longest listed folder its path starts with; an `#include "..."` that
names a file of a folder listed later is an upward include. The folders of RUXAL_SIBLING_DIRS
(the script language cores) are siblings, though listed in some order: a file inside one of
them includes nothing of another. Tests, tools and benchmarks stand above every layer and are
not checked.

  tools/check_layering.py [ROOT]    prints each upward or sideways include; exit 1 when there is one
"""
import os
import re
import sys

SKIPPED_TOP = ("tests", "tools", "bench", "build", "cmake", ".git", "docs")
SOURCE_ENDINGS = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc", ".glsl")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.MULTILINE)


def folder_list(root, name):
    """The folders of `set(NAME ...)` in the top CMakeLists.txt, in their order."""
    text = open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read()
    match = re.search(r"set\(" + name + r"\s+(.*?)\)", text, re.DOTALL)
    if not match:
        # A lost list would let every include between the cores pass unseen.
        raise SystemExit(f"check_layering: {name} not found in CMakeLists.txt")
    lines = (line.split("#", 1)[0].split() for line in match.group(1).splitlines())
    return [word for words in lines for word in words]


def sibling_of(path, siblings):
    """The sibling folder `path` lies in, or None."""
    for folder in siblings:
        if path.startswith(folder + "/"):
            return folder
    return None


def layer_of(path, dirs):
    """Index of the folder `path` (relative, with slashes) belongs to, or None."""
    best = None
    for index, folder in enumerate(dirs):
        if path.startswith(folder + "/") and (best is None or len(folder) > len(dirs[best])):
            best = index
    return best


def sources(root):
    for top in sorted(os.listdir(root)):
        if top in SKIPPED_TOP or top.startswith(".") or not os.path.isdir(os.path.join(root, top)):
            continue
        for folder, subdirs, files in os.walk(os.path.join(root, top)):
            subdirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def upward_includes(root):
    dirs = folder_list(root, "RUXAL_SUBSYSTEM_DIRS")
    siblings = folder_list(root, "RUXAL_SIBLING_DIRS")
    found = []
    for path in sources(root):
        own = layer_of(path, dirs)
        if own is None:
            continue
        own_sibling = sibling_of(path, siblings)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            name = match.group(1)
            # Includes are written from the repository root; one relative to the file's own
            # folder stays in that folder's layer.
            if not os.path.exists(os.path.join(root, name)):
                continue
            other = layer_of(name, dirs)
            other_sibling = sibling_of(name, siblings)
            line = text.count("\n", 0, match.start()) + 1
            if own_sibling and other_sibling and own_sibling != other_sibling:
                found.append(f"{path}:{line}: includes {name} ({own_sibling} and {other_sibling} are siblings)")
            elif other is not None and other > own:
                found.append(f"{path}:{line}: includes {name} ({dirs[own]} is below {dirs[other]})")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = upward_includes(os.path.abspath(root))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} upward or sideways includes")
        return 1
    print("no upward or sideways includes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
