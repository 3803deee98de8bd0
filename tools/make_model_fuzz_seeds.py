#!/usr/bin/env python3
"""Writes the seed corpus of the model-mesh fuzz target (model_meshes) with the standard library
only, in the layout its first comment gives: two texture-size bytes, a kind byte and a step
count, then steps of an operation byte and its operands, then the merge list and the atlas
choice. Files are named
gen_*, so inputs kept from fuzz runs stay.

  tools/make_model_fuzz_seeds.py [CORPUS_ROOT]   (default tests/fuzz/corpus)
"""
import os
import random
import struct
import sys


def step(op, material, vertices, values, indices, pool_byte, flags_byte, extra=b""):
    """One step: op, material, vertex count, 3 bytes a value per float (small form), index
    count and indices (small form), the pool choice, the flags choice and the op's operands."""
    out = bytes([op, material, vertices])
    out += bytes(v for value in values for v in (0x80, value & 0xFF))
    out += bytes([len(indices)]) + bytes(b for i in indices for b in (0x80, i))
    return out + bytes([pool_byte, flags_byte]) + extra


def fan(op, material, n, tag, orient):
    values = []
    for i in range(n):
        values += [tag + i, i % 2, 0, 4]          # position
    values += [128, 128, 132, 128] * n            # normals
    values += [tag + i for i in range(n) for _ in (0, 1)]  # uvs
    indices = [v for i in range(1, n - 1) for v in (0, i, i + 1)]
    return step(op, material, n, values, indices, 255, 0 if orient else 255, b"\x04" if op == 1 else b"")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "fuzz", "corpus")
    folder = os.path.join(root, "model_meshes")
    os.makedirs(folder, exist_ok=True)

    def write(name, data):
        with open(os.path.join(folder, "gen_" + name), "wb") as f:
            f.write(data)

    def head(steps):
        return bytes([3, 3, 0, steps])

    three = fan(0, 0, 4, 0, False) + fan(0, 0, 3, 10, True) + fan(0, 0, 5, 20, False)
    write("three_fans_merged", head(3) + three + bytes([3, 0, 1, 2, 0, 0]))
    write("two_materials", head(2) + fan(0, 0, 4, 0, False) + fan(0, 1, 3, 8, False) + bytes([2, 0, 1, 1, 1]))
    bone = bytes([5, 0, 0, 0, 0, 255, 255, 0, 0, 0, 6, 128, 4, 128, 8, 0, 0])
    write("bones", head(3) + fan(0, 0, 4, 0, False) + bone + fan(0, 0, 3, 4, False) + bytes([2, 0, 1, 0, 0]))
    write("primitive_lists", head(2) + fan(1, 0, 6, 0, True) + fan(2, 0, 5, 2, False) + bytes([4, 0]))
    rng = random.Random(86)
    for k in range(4):
        write("random%d" % k, bytes(rng.randrange(256) for _ in range(600)))


if __name__ == "__main__":
    main()
