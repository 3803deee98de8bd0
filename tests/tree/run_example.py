#!/usr/bin/env python3
"""Runs one of the README's example commands and checks what it prints and how it ends.

  run_example.py EXPECTED_STDOUT -- COMMAND [ARG...]

EXPECTED_STDOUT is the whole standard output (an empty string: none); the command must exit 0.
"""
import subprocess
import sys


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        print(__doc__)
        return 2
    expected, command = sys.argv[1], sys.argv[3:]
    done = subprocess.run(command, capture_output=True, timeout=60)
    out = done.stdout.decode("utf-8", "replace")
    ok = done.returncode == 0 and out == expected
    if not ok:
        print(f"{' '.join(command)}: exit {done.returncode}, stdout {out!r}, expected exit 0 and {expected!r}")
        print(done.stderr.decode("utf-8", "replace"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
