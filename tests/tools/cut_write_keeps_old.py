#!/usr/bin/env python3
"""Runs a tool whose output files cannot be written whole, as on a full disc (a file-size limit
cuts every write past LIMIT bytes), over the files an earlier run left: the tool must fail and
say so on stderr, every earlier file must keep its bytes, and nothing may be left beside them.

  cut_write_keeps_old.py LIMIT FOLDER NAME... -- COMMAND ARG...

FOLDER is made afresh and holds each NAME (subfolders made as needed) before the run.
"""
import os
import resource
import shutil
import signal
import subprocess
import sys


def earlier(name):
    return f"{name} as an earlier run left it\n".encode()


def limit_writes(limit):
    def apply():
        # Past the limit a write fails (EFBIG) instead of ending the process.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


def listing(folder):
    found = []
    for parent, _, files in os.walk(folder):
        found += [os.path.relpath(os.path.join(parent, f), folder) for f in files]
    return sorted(found)


def main():
    if "--" not in sys.argv or sys.argv.index("--") < 4:
        print(__doc__)
        return 2
    split = sys.argv.index("--")
    limit, folder, names = int(sys.argv[1]), sys.argv[2], sys.argv[3:split]
    command = sys.argv[split + 1:]
    shutil.rmtree(folder, ignore_errors=True)
    for name in names:
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(earlier(name))
    run = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         preexec_fn=limit_writes(limit), timeout=120)
    faults = []
    if run.returncode == 0:
        faults.append("the cut write was reported as written (exit status 0)")
    if not run.stderr.strip():
        faults.append("nothing said about the failed write")
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            if f.read() != earlier(name):
                faults.append(f"{name} lost its earlier bytes")
    if listing(folder) != sorted(names):
        faults.append(f"the folder holds {listing(folder)}, not only {sorted(names)}")
    for fault in faults:
        print(fault)
    if faults:
        print(run.stderr.decode(errors="replace"), end="")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
