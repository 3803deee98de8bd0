#!/usr/bin/env python3
"""Writes the seeds of fuzz_mesh_editor_bridges (tests/fuzz/corpus/mesh_editor_bridges/):
operation lists on an item and its two bridge controllers, laid out as the target reads them:
per step a byte for the sending bridge (0 the item, 1 and 2 its controllers), one for the
operation, then the operation's bytes."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'tests', 'fuzz', 'corpus', 'mesh_editor_bridges')

ADD, INSERT, REMOVE, SWAP = 0, 1, 2, 3
INSERT_LINE, INSERT_COLUMN, REMOVE_LINE, REMOVE_COLUMN, SWAP_LINE = 4, 5, 6, 7, 8
SHRINK, FLAG, RELEASE, VERTICES, FACES, RECEIVE, MAP_IN, MAP_OUT, LINK, UPDATE, COPY = range(9, 20)


def grid(columns, lines, flags=0, free=0, maps=0, triangle=None):
    """The bytes NewGrid takes: sizes, flags, free vertices, a depth per vertex, a value per
    weight, then whether a free triangle follows and its corners."""
    v = columns * lines + free
    out = [columns, lines, flags, free] + [k % 3 for k in range(v)] + [(37 * k) % 256 for k in range(v * maps)]
    if triangle is None or v == 0:
        return out + [1]
    return out + [0] + list(triangle)


def step(who, op, *args):
    return [who, op] + list(args)


def point(patch, vertex):
    return [patch, vertex]


SEEDS = {
    'columns_everywhere': step(0, ADD, *grid(4, 3)) + step(1, REMOVE_COLUMN, 0, 1) + step(2, REMOVE_LINE, 0, 1)
                          + step(0, INSERT_COLUMN, 0, 2, 64) + step(1, INSERT_LINE, 0, 2, 96) + step(2, SWAP_LINE, 0, 0, 1),
    'patch_lists': step(0, ADD, *grid(2, 2, triangle=(0, 1, 3))) + step(1, INSERT, 0, *grid(3, 1, flags=2))
                   + step(2, ADD, *grid(1, 4, free=2)) + step(0, SWAP, 0, 2) + step(1, REMOVE, 1) + step(2, UPDATE, 4),
    'joined_points': step(0, ADD, *grid(2, 2)) + step(0, ADD, *grid(2, 2, flags=1))
                     + step(1, SHRINK, 3, *point(0, 1), *point(1, 0), *point(255, 0), 2)
                     + step(2, FLAG, 2, *point(1, 0), *point(0, 3), 1) + step(0, RELEASE, *point(0, 1))
                     + step(1, SHRINK, 2, *point(0, 0), *point(0, 2), 0) + step(2, REMOVE_COLUMN, 0, 0),
    'notices': step(0, ADD, *grid(3, 2)) + step(0, FACES, 2, 0, 1, 255, 2, 255, 0) + step(1, VERTICES, 2, 0, 4, 128, 255, 1, 255)
               + step(2, FACES, 1, 0, 5, 0, 3),
    'links_off_and_back': step(0, MAP_IN, 0) + step(0, ADD, *grid(3, 3, maps=1)) + step(2, LINK) + step(0, REMOVE_COLUMN, 0, 0)
                          + step(2, LINK) + step(1, INSERT_LINE, 0, 3, 32) + step(2, RECEIVE, 2, 6, 1)
                          + step(1, COPY, 0, 1, 5) + step(0, UPDATE, 7),
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, 'gen_' + name), 'wb') as f:
        f.write(bytes(b % 256 for b in data))
