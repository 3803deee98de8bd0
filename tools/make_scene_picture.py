#!/usr/bin/env python3
"""Makes docs/scene_with_scripts.png, the README's picture of the scene with scripts: one frame
that ruxal_scene_render wrote through OpenGL and the same frame through the software renderer,
each enlarged by a whole factor, set side by side (OpenGL on the left). Only zlib is needed.

  tools/make_scene_picture.py FRAMES_FOLDER [FRAME] [FACTOR]
  e.g. EGL_PLATFORM=surfaceless build/tools/ruxal_scene_render \\
           tests/fixtures/scene3d/scripted/scene.xml --scenario welcome.xmlngl --sorvath \\
           --out build/scripted_frames
       tools/make_scene_picture.py build/scripted_frames frame_0030.png 3
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_readme_picture import read_png, side_by_side, write_png  # noqa: E402


def enlarge(width, height, rows, factor):
    """RGB rows of the RGBA picture, each pixel a factor x factor block."""
    out = []
    for row in rows:
        line = bytearray()
        for x in range(width):
            line += bytes(row[x * 4:x * 4 + 3]) * factor
        out.extend(bytearray(line) for _ in range(factor))
    return width * factor, height * factor, out


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    folder = sys.argv[1]
    frame = sys.argv[2] if len(sys.argv) > 2 else "frame_0030.png"
    factor = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    if factor < 1 or factor > 8:
        raise SystemExit("FACTOR is a whole number from 1 to 8")
    pictures = [enlarge(*read_png(os.path.join(folder, side, frame)), factor) for side in ("gl", "software")]
    width, height, rows = side_by_side(pictures)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "scene_with_scripts.png")
    write_png(out, width, height, rows)
    print(f"wrote {os.path.normpath(out)} ({width} x {height})")


if __name__ == "__main__":
    main()
