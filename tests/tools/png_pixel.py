#!/usr/bin/env python3
"""Prints a PNG's size and the RGBA of some of its pixels: "WxH" then "X,Y: R G B A" a line.

  png_pixel.py FILE X,Y...
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
from check_first_screens import pixel, read_png  # noqa: E402


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    image = read_png(sys.argv[1])
    print(f"{image[0]}x{image[1]}")
    for at in sys.argv[2:]:
        x, y = (int(v) for v in at.split(","))
        print(f"{x},{y}: " + " ".join(str(v) for v in pixel(image, x, y)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
