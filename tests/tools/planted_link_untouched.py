#!/usr/bin/env python3
"""Runs a tool whose output folder holds, beside each output NAME, a link "NAME.tmp" to a file
of someone else's (as a stale or planted temporary would): the tool must succeed, each NAME must
be a file of its own, and the file the link names must keep its bytes.

  planted_link_untouched.py FOLDER NAME... -- COMMAND ARG...

FOLDER is made afresh before the run.
"""
import os
import shutil
import subprocess
import sys

OTHER = b"a file the tool was never asked to write\n"


def main():
    if "--" not in sys.argv or sys.argv.index("--") < 3:
        print(__doc__)
        return 2
    split = sys.argv.index("--")
    folder, names = sys.argv[1], sys.argv[2:split]
    command = sys.argv[split + 1:]
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    other = os.path.join(folder, "other.txt")
    with open(other, "wb") as f:
        f.write(OTHER)
    for name in names:
        os.symlink(other, os.path.join(folder, name + ".tmp"))
    run = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    faults = []
    if run.returncode != 0:
        faults.append(f"the tool failed (exit status {run.returncode})")
    for name in names:
        path = os.path.join(folder, name)
        if os.path.islink(path) or not os.path.isfile(path):
            faults.append(f"{name} is not a file of its own")
    with open(other, "rb") as f:
        if f.read() != OTHER:
            faults.append("the file the link names was written")
    for fault in faults:
        print(fault)
    if faults:
        print(run.stderr.decode(errors="replace"), end="")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
