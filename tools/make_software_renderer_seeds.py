#!/usr/bin/env python3
"""Writes the seed scenes of the software renderer's fuzz target (tests/fuzz/fuzz_software_renderer.cpp
describes the operation list) into tests/fuzz/corpus/software_renderer/gen_*: the scenes of the
renderer's tests in that form."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'tests', 'fuzz', 'corpus', 'software_renderer')


def f(x):
    return struct.pack('<f', x)


def w(x):
    return struct.pack('<I', x)


def triangles(material, flags, vertices, indices, uv=None, colours=None):
    out = bytes([0, material, flags, len(indices) // 3 - 1, len(vertices) - 1])
    for i, v in enumerate(vertices):
        out += b''.join(f(c) for c in v)
        if material & 0x10:
            out += f(uv[i][0]) + f(uv[i][1])
        if material & 0x20:
            out += w(colours[i][0]) + w(colours[i][1])
    return out + bytes(indices)


def strip(vertices):
    out = bytes([12, 0, 0, len(vertices) - 3])
    return out + b''.join(f(c) for v in vertices for c in v)


def main():
    os.makedirs(OUT, exist_ok=True)
    red = [(0, 0xFF0000)] * 3
    seeds = {
        'gen_flat_order': triangles(0x20, 0, [(-8, -6, 8), (8, -6, 8), (-8, 6, 8)], [0, 1, 2], colours=red)
        + bytes([6, 4, 4, 8, 6]) + w(0xFF0000FF) + bytes([9]),
        'gen_scene': bytes([4, 2, 2]) + w(0xFFFFFF) + f(1.0) + f(0) + f(0) + f(1.0)
        + bytes([4]) + w(0x40A0FF) + f(20) + f(1.5) + f(6) + f(0)
        + bytes([5]) + w(0x303848) + f(4) + f(30) + bytes([1])
        + bytes([3]) + f(1.0) + f(100.0)
        + triangles(0x17, 0, [(-12, 2, 0.5), (12, 2, 0.5), (12, 2, 30), (-12, 2, 30)], [0, 1, 2, 0, 2, 3],
                    uv=[(0, 0), (96, 0), (96, 120), (0, 120)])
        + bytes([2, 50])
        + triangles(0x21, 0x30, [(1, -3, 6), (4, -2, 7), (2, 1, 5)], [0, 1, 2],
                    colours=[(0, 0xFF4020), (0x808080, 0x20FF40), (0x404040, 0x2040FF)]),
        'gen_flags': triangles(0x20, 1, [(-8, -6, 8), (-8, 6, 8), (8, -6, 8)], [0, 1, 2], colours=red)
        + triangles(0x20, 4, [(-8, -6, 4), (8, -6, 4), (-8, 6, 4)], [0, 1, 5], colours=red)
        + strip([(-8, -6, 8), (8, -6, 8), (-8, 6, 8), (8, 6, 8)]),
        'gen_not_finite': triangles(0, 0, [(float('nan'), 0, 8), (float('inf'), 1, 8), (-1e38, 2, 8)], [0, 1, 2])
        + bytes([11]) + f(0) + f(float('nan')) + f(0)
        + triangles(0x12, 0, [(0, 0, 8), (1, 0, 8), (0, 1, 8)], [0, 1, 2],
                    uv=[(1e30, 0), (float('nan'), 1), (2, 2)]),
    }
    for name in os.listdir(OUT):
        if name.startswith('gen_'):
            os.remove(os.path.join(OUT, name))
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), 'wb') as out:
            out.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
