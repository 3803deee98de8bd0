#!/usr/bin/env python3
"""Runs one of the README's example commands and checks what it prints and how it ends.

  run_example.py EXPECTED_STDOUT [--exit N] [--stderr EXPECTED_STDERR] -- COMMAND [ARG...]

EXPECTED_STDOUT is the whole standard output (an empty string: none); the command must exit 0,
or N. With --stderr the standard error must be EXPECTED_STDERR once the Android log stand-in's
copies ("I/TAG: ..." lines) are left out.
"""
import re
import subprocess
import sys

LOG_LINE = re.compile(r"^[VDIWEF]/[^:\n]+: .*\n?", re.MULTILINE)


def main():
    if "--" not in sys.argv[2:] or len(sys.argv) < 4:
        print(__doc__)
        return 2
    split = sys.argv.index("--", 2)
    expected, options, command = sys.argv[1], sys.argv[2:split], sys.argv[split + 1:]
    exit_code, expected_err = 0, None
    while options:
        name, value, options = options[0], options[1] if len(options) > 1 else None, options[2:]
        if name == "--exit" and value is not None:
            exit_code = int(value)
        elif name == "--stderr" and value is not None:
            expected_err = value
        else:
            print(__doc__)
            return 2
    done = subprocess.run(command, capture_output=True, timeout=60)
    out = done.stdout.decode("utf-8", "replace")
    err = LOG_LINE.sub("", done.stderr.decode("utf-8", "replace"))
    ok = done.returncode == exit_code and out == expected and (expected_err is None or err == expected_err)
    if not ok:
        print(f"{' '.join(command)}: exit {done.returncode}, stdout {out!r}, stderr {err!r}; expected exit "
              f"{exit_code}, stdout {expected!r}" + ("" if expected_err is None else f", stderr {expected_err!r}"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
