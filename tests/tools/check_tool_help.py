#!/usr/bin/env python3
"""Fails when a script tool's --help and the README disagree on its options.

  check_tool_help.py README TOOL...

Each TOOL is run with --help. Every "--option" it prints must appear in the README in
backticks; every option the README's "The script tools" section lists as a bullet (the shared
ones) must appear in each tool's --help, and every other option that section names in at
least one.
"""
import os
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])--[a-z][a-z-]*")


def tools_section(readme):
    start = readme.find("\n## The script tools")
    if start < 0:
        return ""
    end = readme.find("\n## ", start + 1)
    return readme[start:end if end >= 0 else len(readme)]


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    readme = open(sys.argv[1], encoding="utf-8").read()
    missing, helps = [], {}
    for tool in sys.argv[2:]:
        done = subprocess.run([tool, "--help"], capture_output=True, timeout=60)
        text = done.stdout.decode("utf-8", "replace")
        name = os.path.basename(tool)
        if done.returncode != 0 or not text:
            missing.append(f"{name} --help: exit {done.returncode}, no text")
            continue
        helps[name] = set(OPTION.findall(text))
        for option in sorted(helps[name]):
            if not re.search(r"`[^`]*" + re.escape(option) + r"(?![\w-])", readme):
                missing.append(f"{name}: the README names no {option}")
    section = tools_section(readme)
    if not section:
        missing.append("the README has no section \"The script tools\"")
    shared = set(re.findall(r"^- `(--[a-z][a-z-]*)", section, re.MULTILINE))
    named = set(o for span in re.findall(r"`([^`]+)`", section) for o in OPTION.findall(span))
    for option in sorted(named):
        lacking = sorted(name for name, options in helps.items() if option not in options)
        if option in shared:
            missing += [f"{name} --help names no {option}, which the README gives every tool" for name in lacking]
        elif helps and len(lacking) == len(helps):
            missing.append(f"no tool's --help names {option}, which the README names")
    for line in missing:
        print(line)
    print(f"{len(missing)} options the README and --help do not share" if missing else
          "the README and --help name the same options")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
