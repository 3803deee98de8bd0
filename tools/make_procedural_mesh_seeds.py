#!/usr/bin/env python3
"""Writes the seeds of fuzz_procedural_meshes (tests/fuzz/corpus/procedural_meshes/): for each of
its four targets, parameters in the order the target reads them followed by a path curve block
laid out as the engine's own writer lays it (tag 0x300, count x 60 + 16, count, the points)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'tests', 'fuzz', 'corpus', 'procedural_meshes')


def point(x, y, z, mesh=0):
    p = struct.pack('<3f', x, y, z)
    return p * 3 + struct.pack('<4f2I', 1, 1, 1, 0, 0xFFFFFFFF, mesh)


def curve(points):
    body = b''.join(points)
    return struct.pack('<8I', 0x300, 0, 60 * len(points) + 16, 0, len(points), 0, 0, 0) + body


def real(v):
    return struct.pack('>d', v)


def integer(v):
    return struct.pack('>i', v)


line = curve([point(0, 0, 0), point(0, 0, 4, 1)])
bend = curve([point(0, 0, 0), point(2, 0, 2), point(4, 1, 0, 1)])
seeds = {
    'curve_one': b'\0' + curve([point(1, 2, 3)]),
    'curve_two': b'\0' + line,
    'path_straight': b'\1' + real(1.0) + integer(1) + b'\2' + b'\0\0\1\1\2\0\3\1' + line,
    'path_bend': b'\1' + real(0.5) + integer(2) + b'\1' + b'\0\0\1\1\2\0\3\1' + bend,
    'thunder_ring': b'\2\3' + integer(1) + integer(3) + integer(30) +
                    b''.join(real(v) for v in (1, 1, 0.5, 0.2, 1, 0.3, 0.2, 0.5)) + b'\x7d' + line,
    'thunder_curve': b'\2\5' + integer(7) + integer(2) + integer(-1) +
                     b''.join(real(v) for v in (2, 1, 0.5, 0.2, 0.5, 0.3, 0.2, 0)) + b'\x20' + bend,
    'reference': b'\3\1\0' + integer(0) + integer(0) + b'\3' + integer(0) + integer(2) + b'\1',
}
os.makedirs(OUT, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(data)
