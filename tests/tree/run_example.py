#!/usr/bin/env python3
"""Runs one of the README's example commands and checks what it prints and how it ends.

  run_example.py EXPECTED_STDOUT [--exit N] [--stderr EXPECTED_STDERR] [--raw-stderr EXPECTED_STDERR]
                 [--min-ms N] [--cwd DIR] -- COMMAND [ARG...]

EXPECTED_STDOUT is the whole standard output (an empty string: none); the command must exit 0,
or N. With --stderr the standard error must be EXPECTED_STDERR once the Android log stand-in's
copies ("I/TAG: ..." lines) are left out; with --raw-stderr it must be EXPECTED_STDERR as it is.
With --min-ms the command must take at least N ms (a sound that plays in real time). --cwd runs
it in DIR.
"""
import re
import subprocess
import sys
import time

LOG_LINE = re.compile(r"^[VDIWEF]/[^:\n]+: .*\n?", re.MULTILINE)


def main():
    if "--" not in sys.argv[2:] or len(sys.argv) < 4:
        print(__doc__)
        return 2
    split = sys.argv.index("--", 2)
    expected, options, command = sys.argv[1], sys.argv[2:split], sys.argv[split + 1:]
    exit_code, expected_err, raw_err, min_ms, cwd = 0, None, False, 0, None
    while options:
        name, value, options = options[0], options[1] if len(options) > 1 else None, options[2:]
        if name == "--exit" and value is not None:
            exit_code = int(value)
        elif name in ("--stderr", "--raw-stderr") and value is not None:
            expected_err, raw_err = value, name == "--raw-stderr"
        elif name == "--min-ms" and value is not None:
            min_ms = int(value)
        elif name == "--cwd" and value is not None:
            cwd = value
        else:
            print(__doc__)
            return 2
    start = time.monotonic()
    done = subprocess.run(command, capture_output=True, timeout=60, cwd=cwd)
    took_ms = (time.monotonic() - start) * 1000
    out = done.stdout.decode("utf-8", "replace")
    err = done.stderr.decode("utf-8", "replace")
    if not raw_err:
        err = LOG_LINE.sub("", err)
    ok = done.returncode == exit_code and out == expected and (expected_err is None or err == expected_err)
    if not ok:
        print(f"{' '.join(command)}: exit {done.returncode}, stdout {out!r}, stderr {err!r}; expected exit "
              f"{exit_code}, stdout {expected!r}" + ("" if expected_err is None else f", stderr {expected_err!r}"))
    if took_ms < min_ms:
        print(f"{' '.join(command)}: took {took_ms:.0f} ms, at least {min_ms} ms expected")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
