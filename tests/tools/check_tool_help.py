#!/usr/bin/env python3
"""Fails when a script tool's --help names an option that the README does not name.

  check_tool_help.py README TOOL...

Each TOOL is run with --help; every "--option" it prints must appear in README.
"""
import os
import re
import subprocess
import sys


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    readme = open(sys.argv[1], encoding="utf-8").read()
    missing = []
    for tool in sys.argv[2:]:
        done = subprocess.run([tool, "--help"], capture_output=True, timeout=60)
        text = done.stdout.decode("utf-8", "replace")
        if done.returncode != 0 or not text:
            missing.append(f"{os.path.basename(tool)} --help: exit {done.returncode}, no text")
            continue
        for option in sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", text))):
            if not re.search(r"`[^`]*" + re.escape(option) + r"(?![\w-])", readme):
                missing.append(f"{os.path.basename(tool)}: the README names no {option}")
    for line in missing:
        print(line)
    print(f"{len(missing)} options the README does not name" if missing else "the README names every option")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
