#!/usr/bin/env python3
"""Writes the seed corpora of the mesh-shaper fuzz targets (grid_mesh, polygon_triangulation,
beam_mesh, lightning_path) and of the sprite-tree play target, with the standard library only.
The layouts are the ones each target's first comment gives. Files are named gen_*, so inputs
kept from fuzz runs stay.

  tools/make_mesh_fuzz_seeds.py [CORPUS_ROOT]   (default tests/fuzz/corpus)
"""
import glob
import math
import os
import random
import struct
import sys


def write(root, target, name, data):
    folder = os.path.join(root, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "gen_" + name), "wb") as f:
        f.write(data)


def grid_seeds(root):
    # flags, columns (u64), rows (u64); bit 7 keeps the counts as they are.
    rows = [("one_cell", 0x00, 1, 1), ("wide", 0x03, 64, 2), ("tall_flags", 0x70, 2, 200),
            ("empty", 0x00, 0, 5), ("huge_counts", 0x80, 1 << 33, 1 << 31), ("square", 0x13, 17, 17)]
    for name, flags, columns, count_rows in rows:
        write(root, "grid_mesh", name, struct.pack("<BQQ", flags, columns, count_rows))


def polygon(corners, radius_of):
    out = b""
    for i in range(corners):
        angle = 2 * math.pi * i / corners
        r = radius_of(i)
        out += struct.pack("<4f", r * math.cos(angle), r * math.sin(angle), 0.0, 0.0)
    return out


def polygon_seeds(root):
    rnd = random.Random(4096)
    write(root, "polygon_triangulation", "triangle", polygon(3, lambda i: 1.0))
    write(root, "polygon_triangulation", "square", polygon(4, lambda i: 10.0))
    write(root, "polygon_triangulation", "star", polygon(10, lambda i: 10.0 if i % 2 else 4.0))
    write(root, "polygon_triangulation", "comb_256", polygon(256, lambda i: 50.0 if i % 4 else 20.0))
    # The largest the target takes: 4,096 corners, a star with jitter (64 KB: run the target
    # with -max_len=65536, as ./build.sh fuzz prints).
    write(root, "polygon_triangulation", "jagged_4096", polygon(4096, lambda i: 100.0 + rnd.uniform(-30, 30)))
    # Repeated and collinear corners.
    line = b"".join(struct.pack("<4f", float(i), 0.0, 0.0, 0.0) for i in range(8))
    write(root, "polygon_triangulation", "collinear", line + struct.pack("<4f", 0, 0, 0, 0) * 3)


def beam_seeds(root):
    def beam(selector, flags, count, across, caps, params, points):
        data = struct.pack("<5B", selector, flags, count, across, caps) + struct.pack("<6f", *params)
        for p in points:
            data += struct.pack("<5f", *p)
        return data

    straight = [(float(i), 0.0, 0.0, 1.0, 0.5) for i in range(6)]
    spiral = [(math.cos(i / 2), math.sin(i / 2), i / 4, 1.0, 0.2 + i / 20) for i in range(16)]
    write(root, "beam_mesh", "ribbon", beam(0, 0x00, 6, 1, 0, [1, 0, 0, 0, 0, 1], straight))
    write(root, "beam_mesh", "ribbon_bands_levels", beam(0, 0x83, 16, 4, 0, [1, 0.5, 0.2, 0, 1, 0], spiral))
    write(root, "beam_mesh", "tube", beam(1, 0x00, 6, 8, 2, [1, 0, 0, 0, 0, 1], straight))
    write(root, "beam_mesh", "tube_caps", beam(1, 0x81, 16, 12, 4, [0.5, 1, 0, 1, 0, 0], spiral))
    write(root, "beam_mesh", "degenerate", beam(1, 0x00, 3, 3, 1, [0, 0, 0, 0, 0, 0], [(0, 0, 0, 0, 0)] * 3))


def lightning_seeds(root):
    def path(params, seed, ops):
        data = struct.pack("<4d", *params) + struct.pack("<i", seed)
        for op in ops:
            if op[0] == 2:
                data += struct.pack("<BB", 2, op[1])
            else:
                data += struct.pack("<B3d", op[0], *op[1:])
        return data

    write(root, "lightning_path", "bolt", path([2, 8, 4, 32], 7, [(0, 0, 0, 0), (1, 100, 0, 0), (1, 100, 80, 0)]))
    write(root, "lightning_path", "drop", path([1, 2, 1, 8], 1, [(0, 0, 0, 0), (1, 30, 0, 0), (2, 3), (1, 60, 5, 0)]))
    write(root, "lightning_path", "tiny_joints", path([0.5, 0.01, 0, 1], 3, [(0, 0, 0, 0), (1, 1000, 0, 0)]))
    write(root, "lightning_path", "restart", path([4, 16, 8, 64], 9, [(0, 0, 0, 0), (1, 10, 0, 0), (0, 5, 5, 5), (1, -40, 2, 9)]))


def sprite_play_seeds(root):
    # Each saved-sprite seed with a list of operations after its records: {kind, x, y, arg}.
    ops = bytes([
        1, 0, 0, 0,        # draw
        0, 0, 0, 4,        # tick 32 ms
        2, 40, 40, 0,      # pointer at (8, 8)
        3, 40, 40, 1,      # press
        4, 41, 41, 1,      # release
        5, 50, 50, 0xFF,   # wheel back
        6, 0, 0, 0x28,     # key down (down arrow)
        7, 0, 0, 0x28,     # key up
        8, 0, 0, 0x21,     # a character
        0, 0, 0, 250,      # tick 2 s
        1, 0, 0, 0,        # draw again
        9, 0, 0, 0,        # pointer leaves
    ])
    here = os.path.dirname(os.path.abspath(__file__))
    sources = sorted(glob.glob(os.path.join(here, "..", "tests", "fuzz", "corpus", "saved_sprite", "*")))
    for path in sources:
        name = os.path.basename(path)
        if name.startswith("super"):
            continue  # the play target reads plain Sprites
        write(root, "sprite_tree_play", name, open(path, "rb").read() + ops)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "fuzz", "corpus")
    grid_seeds(root)
    polygon_seeds(root)
    beam_seeds(root)
    lightning_seeds(root)
    sprite_play_seeds(root)


if __name__ == "__main__":
    main()
