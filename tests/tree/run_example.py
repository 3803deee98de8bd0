#!/usr/bin/env python3
"""Runs one of the README's example commands and checks what it prints and how it ends.

  run_example.py EXPECTED_STDOUT [--exit N] [--stderr EXPECTED_STDERR] [--raw-stderr EXPECTED_STDERR]
                 [--min-ms N] [--cwd DIR] [--fresh PATH] [--made PATH]... [--not-made PATH]...
                 [--pixel PNG@X,Y=R,G,B~TOLERANCE]... -- COMMAND [ARG...]

EXPECTED_STDOUT is the whole standard output (an empty string: none; "*": any); the command must exit 0,
or N. With --stderr the standard error must be EXPECTED_STDERR once the Android log stand-in's
copies ("I/TAG: ..." lines) are left out; with --raw-stderr it must be EXPECTED_STDERR as it is.
With --min-ms the command must take at least N ms (a sound that plays in real time). --cwd runs
it in DIR. --fresh removes PATH (a file or a folder) before the run; after it each --made PATH must exist and no
--not-made PATH (the files a command writes, as the README names them). Each --pixel names a
pixel of a PNG the command wrote and the colour it must have, each channel within TOLERANCE (what
the README says a picture shows).
"""
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
from check_first_screens import pixel, read_png  # noqa: E402

PIXEL = re.compile(r"^(.+)@(\d+),(\d+)=(\d+),(\d+),(\d+)~(\d+)$")
LOG_LINE = re.compile(r"^[VDIWEF]/[^:\n]+: .*\n?", re.MULTILINE)


def main():
    if "--" not in sys.argv[2:] or len(sys.argv) < 4:
        print(__doc__)
        return 2
    split = sys.argv.index("--", 2)
    expected, options, command = sys.argv[1], sys.argv[2:split], sys.argv[split + 1:]
    exit_code, expected_err, raw_err, min_ms, cwd = 0, None, False, 0, None
    fresh, made, not_made, pixels = [], [], [], []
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
        elif name == "--pixel" and value is not None and PIXEL.match(value):
            pixels.append(PIXEL.match(value).groups())
        elif name in ("--fresh", "--made", "--not-made") and value is not None:
            {"--fresh": fresh, "--made": made, "--not-made": not_made}[name].append(value)
        else:
            print(__doc__)
            return 2
    for path in fresh:
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif os.path.exists(path):
            os.remove(path)
    start = time.monotonic()
    done = subprocess.run(command, capture_output=True, timeout=60, cwd=cwd)
    took_ms = (time.monotonic() - start) * 1000
    out = done.stdout.decode("utf-8", "replace")
    err = done.stderr.decode("utf-8", "replace")
    if not raw_err:
        err = LOG_LINE.sub("", err)
    ok = done.returncode == exit_code and (expected == "*" or out == expected) and (expected_err is None or err == expected_err)
    if not ok:
        print(f"{' '.join(command)}: exit {done.returncode}, stdout {out!r}, stderr {err!r}; expected exit "
              f"{exit_code}, stdout {expected!r}" + ("" if expected_err is None else f", stderr {expected_err!r}"))
    for path in made:
        if not os.path.exists(path):
            print(f"{' '.join(command)}: made no {path}")
            ok = False
    for path in not_made:
        if os.path.exists(path):
            print(f"{' '.join(command)}: made {path}, which it should not")
            ok = False
    for path, *numbers in pixels:
        x, y, r, g, b, tolerance = (int(n) for n in numbers)
        found = tuple(pixel(read_png(path), x, y)[:3]) if os.path.exists(path) else None
        if found is None or any(abs(f - e) > tolerance for f, e in zip(found, (r, g, b))):
            print(f"{' '.join(command)}: pixel ({x},{y}) of {path} is {found}, expected ({r},{g},{b}) within {tolerance}")
            ok = False
    if took_ms < min_ms:
        print(f"{' '.join(command)}: took {took_ms:.0f} ms, at least {min_ms} ms expected")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
