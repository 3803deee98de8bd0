#!/usr/bin/env python3
"""Prints, for each folder of frame_NNNN.png files, the first frame whose pixels differ from
frame 0's: "NAME: frame N" a line (NAME the folder's own name), or "NAME: unchanged".

  first_changed_frame.py FOLDER...
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
from check_first_screens import read_png  # noqa: E402


def first_change(folder):
    names = sorted(n for n in os.listdir(folder) if n.startswith("frame_") and n.endswith(".png"))
    if not names:
        return "no frames"
    first = read_png(os.path.join(folder, names[0]))
    for name in names[1:]:
        if read_png(os.path.join(folder, name)) != first:
            return f"frame {int(name[6:-4])}"
    return "unchanged"


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    for folder in sys.argv[1:]:
        print(f"{os.path.basename(os.path.normpath(folder))}: {first_change(folder)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
