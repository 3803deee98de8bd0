#!/usr/bin/env python3
"""Fails when a tool's --help and the README disagree on its options, or a tool refuses a
command line or fails without saying so on stderr.

  check_tool_help.py README TOOL... [--also TOOL...]

Each TOOL is run with --help: it must exit 0 with its text on stdout and nothing on stderr,
and the text must give the exit status it documents ("Exit status: ... 1 for an option ...").
Every "--option" it prints must appear in the README in backticks. Every option the README's
"The script tools" section lists as a bullet (the shared ones) must appear in the --help of
each TOOL before --also (the tools of that section), and every other option that section names
in at least one tool's. Each tool must refuse an unknown option by naming it on stderr with
the documented status and nothing on stdout, and fail on a file that does not exist with an
error on stderr only.
"""
import os
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])--[a-z][a-z-]*")
UNKNOWN = "--no-such-option"
MISSING = "/nonexistent/no-such-program"


def tools_section(readme):
    start = readme.find("\n## The script tools")
    if start < 0:
        return ""
    end = readme.find("\n## ", start + 1)
    return readme[start:end if end >= 0 else len(readme)]


def run(command):
    done = subprocess.run(command, capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def refusals(name, tool, help_text):
    """What is wrong with how the tool refuses a command line and reports a failure."""
    found = []
    documented = re.search(r"Exit status:[^\n]*?\b(\d+) for an option", help_text)
    if documented is None:
        return [f"{name} --help gives no exit status for an option it cannot take"]
    status = int(documented.group(1))
    code, out, err = run([tool, MISSING, UNKNOWN] if name == "ruxal_scenario" else [tool, UNKNOWN, MISSING])
    if code != status or out or f"unknown option '{UNKNOWN}'" not in err:
        found.append(f"{name} {UNKNOWN}: exit {code}, stdout {out!r}, stderr {err!r}; expected exit {status}, "
                     f"nothing on stdout and the option named on stderr")
    code, out, err = run([tool, MISSING])
    if code == 0 or out or not err:
        found.append(f"{name} {MISSING}: exit {code}, stdout {out!r}, stderr {err!r}; expected a failing status "
                     f"and the error on stderr only")
    return found


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    readme = open(sys.argv[1], encoding="utf-8").read()
    tools = sys.argv[2:]
    section_tools = tools[:tools.index("--also")] if "--also" in tools else tools
    tools = [t for t in tools if t != "--also"]
    missing, helps = [], {}
    for tool in tools:
        code, text, err = run([tool, "--help"])
        name = os.path.basename(tool)
        if code != 0 or not text or err:
            missing.append(f"{name} --help: exit {code}, stdout {text[:60]!r}, stderr {err[:200]!r}")
            continue
        helps[name] = set(OPTION.findall(text))
        for option in sorted(helps[name]):
            if not re.search(r"`[^`]*" + re.escape(option) + r"(?![\w-])", readme):
                missing.append(f"{name}: the README names no {option}")
        missing += refusals(name, tool, text)
    section = tools_section(readme)
    if not section:
        missing.append("the README has no section \"The script tools\"")
    shared = set(re.findall(r"^- `(--[a-z][a-z-]*)", section, re.MULTILINE))
    named = set(o for span in re.findall(r"`([^`]+)`", section) for o in OPTION.findall(span))
    section_names = {os.path.basename(t) for t in section_tools}
    for option in sorted(named):
        if option in shared:
            lacking = sorted(n for n in section_names if n in helps and option not in helps[n])
            missing += [f"{name} --help names no {option}, which the README gives every tool" for name in lacking]
        elif helps and all(option not in options for options in helps.values()):
            missing.append(f"no tool's --help names {option}, which the README names")
    for line in missing:
        print(line)
    print(f"{len(missing)} options the README and --help do not share, or refusals not said" if missing else
          "the README and --help name the same options, and every tool says what it refuses")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
