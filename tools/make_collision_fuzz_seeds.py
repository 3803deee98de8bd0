#!/usr/bin/env python3
"""Writes the seed corpora of the collision fuzz targets (collision_building and
collision_queries) with the standard library only. The layouts are the ones each target's
first comment gives. Files are named gen_*, so inputs kept from fuzz runs stay.

  tools/make_collision_fuzz_seeds.py [CORPUS_ROOT]   (default tests/fuzz/corpus)
"""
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


def value(v):
    """A value as the targets read it: one byte for sixteenths in [-6, 7.9], else a raw float."""
    b = round(v * 16) + 128
    if 32 <= b <= 255 and abs((b - 128) / 16 - v) < 1e-9:
        return bytes([b])
    return bytes([0]) + struct.pack("<f", v)


def values(*vs):
    return b"".join(value(v) for v in vs)


IDENTITY = (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)


def quarter_turn(tx=0.0):
    return (0, -1, 0, tx, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)


# ---- collision_queries ----

def q_sphere(c, r):
    return bytes([0]) + values(*c, r)


def q_cube(c, h):
    return bytes([1]) + values(*c, *h)


def q_nested(how, matrix=None):
    out = bytes([2, how])
    if how & 2:
        out += values(*matrix)
    return out


def q_frame(m, p):
    return bytes([3]) + values(*m, *p)


def q_primitive(kind, verts, idx=()):
    out = bytes([10, kind, len(verts), len(idx)])
    for v in verts:
        out += values(*v)
    return out + bytes(idx)


def q_tube(points, radius):
    out = bytes([11, len(points)])
    for p in points:
        out += values(*p)
    return out + value(radius)


def q_update(mesh, verts, idx=()):
    out = bytes([12, mesh, len(idx)])
    for v in verts:
        out += values(*v)
    return out + bytes(idx)


def q_instances(first, matrices):
    out = bytes([13, first, len(matrices)])
    for m in matrices:
        out += values(*m)
    return out


def query(mode, centre, radius, end):
    return bytes([mode]) + values(*centre, radius, *end)


def box():
    corners = [tuple(1.0 if (i >> a) & 1 else -1.0 for a in range(3)) for i in range(8)]
    quads = [(1, 3, 7, 5), (0, 4, 6, 2), (2, 6, 7, 3), (0, 1, 5, 4), (4, 5, 7, 6), (0, 2, 3, 1)]
    idx = []
    for q in quads:
        idx += [q[0], q[1], q[2], q[0], q[2], q[3]]
    return corners, idx


def rays(rng, count, spread=3.0):
    out = b""
    for i in range(count):
        c = [rng.randint(-int(spread * 16), int(spread * 16)) / 16 for _ in range(3)]
        e = [rng.randint(-int(spread * 16), int(spread * 16)) / 16 for _ in range(3)]
        out += query(i % 4, c, rng.choice([0.0, 0.125, 0.5, 1.0]), e)
    return out


def query_seeds(root):
    rng = random.Random(85)
    corners, idx = box()
    # A closed box mesh, rays through and spheres inside it.
    write(root, "collision_queries", "box_mesh",
          q_primitive(4, corners, idx) + query(0, (0, 0, 0), 0.25, (4, 0, 0)) + rays(rng, 12))
    # Every shape kind, a frame, state and a filter of each mode.
    write(root, "collision_queries", "shapes",
          q_sphere((2, 0, 0), 1) + q_cube((-2, 0, 0), (1, 0.5, 2)) + bytes([6]) + value(0.25) + bytes([3, 1]) +
          q_sphere((0, 3, 0), 0.5) + bytes([4]) + q_frame((0, -1, 0, 1, 0, 0, 0, 0, 1), (0, 0, 2)) +
          q_cube((0, 0, 0), (1, 1, 1)) + bytes([5]) + rays(rng, 16))
    # Points, lines, strips and tubes with and without indices.
    pts = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 2, 1), (2, 2, 1)]
    write(root, "collision_queries", "points_and_tubes",
          bytes([6]) + value(0.5) + bytes([1, 0]) + q_primitive(0, pts) + q_primitive(2, pts) +
          q_primitive(2, pts, [0, 1, 1, 2, 3, 4]) + q_primitive(3, pts) + q_primitive(3, pts, [5, 4, 3, 2]) +
          q_tube([(0, 0, 3), (2, 0, 3), (2, 2, 3)], 0.5) + rays(rng, 16))
    # Triangle strips, a list without indices, types that make no object, an update.
    strip = [(x * 0.5, (x % 2) * 1.0, 0) for x in range(8)]
    write(root, "collision_queries", "strips_and_updates",
          q_primitive(5, strip) + q_primitive(5, strip, [0, 1, 2, 3, 4, 5]) + q_primitive(4, strip[:6]) +
          q_primitive(1, strip) + q_primitive(6, strip) + q_primitive(7, strip) +
          q_update(0, [(x, y, z + 1) for (x, y, z) in strip]) +
          q_update(2, [(x, y, z - 1) for (x, y, z) in strip[:6]], [0, 1, 2]) + rays(rng, 12))
    # Nested sets: placed by matrices, the set itself, an element 15 of 0, instances.
    zero_w = list(IDENTITY)
    zero_w[15] = 0
    write(root, "collision_queries", "nesting",
          q_nested(0) + q_nested(2, quarter_turn(3)) + q_nested(4) + q_nested(6, quarter_turn(-3)) + q_nested(1) +
          q_nested(2, zero_w) + q_instances(0, [IDENTITY, quarter_turn(5)]) + q_instances(1, []) +
          q_instances(2, [quarter_turn(-5)]) + rays(rng, 16, 6.0))
    # A batch with a clear inside it.
    batch = bytes([7, 7])
    for i in range(12):
        batch += q_sphere((i * 0.5, (i % 3) * 0.5, 0), 0.25 + (i % 4) * 0.125)
    batch += bytes([8, 9, 0, 7]) + q_cube((0, 0, 0), (1, 1, 1)) + bytes([8, 8])
    write(root, "collision_queries", "batches", batch + rays(rng, 12))
    # Raw floats: huge, tiny and non-finite values.
    raw = bytes([0, 0]) + struct.pack("<f", 1e30) + values(0, 0, 1) + bytes([0, 0]) + struct.pack("<f", float("nan"))
    raw += values(0, 0) + bytes([0]) + struct.pack("<f", float("inf"))
    raw += query(0, (0, 0, 0), 1e-9, (1e-9, 0, 0)) + query(1, (0, 0, 0), 0.5, (1e30, 0, 0))
    write(root, "collision_queries", "extremes", raw)


# ---- collision_building ----

def building_seeds(root):
    # Operation byte % 10: 0 sphere, 1 cube, 2 nested (matrix byte, 16 values), 3 frame,
    # 4 push, 5 pop, 6 state, 7 begin, 8 end, 9 clear; then a triangle block tail.
    spheres = b"".join(bytes([0]) + values(i * 0.5, 0, 0, 0.5) for i in range(10))
    nested = bytes([2, 2]) + values(*quarter_turn(2)) + bytes([2, 1]) + values(*IDENTITY)
    tail = bytes([4, 5]) + values(*[(k % 7) * 0.5 for k in range(16)]) + bytes(range(15))
    write(root, "collision_building", "spheres", spheres + tail)
    write(root, "collision_building", "batch", bytes([7]) + spheres + bytes([1]) + values(0, 0, 0, 1, 1, 1) +
          bytes([8]) + tail)
    write(root, "collision_building", "frames_and_nesting",
          bytes([4, 3]) + values(0, -1, 0, 1, 0, 0, 0, 0, 1, 1, 2, 3) + nested + bytes([5, 6]) + value(0.25) +
          bytes([9, 3]) + spheres + tail)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "fuzz",
                                                               "corpus")
    query_seeds(root)
    building_seeds(root)


if __name__ == "__main__":
    main()
