#!/usr/bin/env python3
"""Writes the seeds of fuzz_mesh_data_blocks and fuzz_mesh_patch_import: mesh data forms of 0 to
3 triangle blocks, laid out as the engine's own writer lays them (tests/fuzz/corpus/
mesh_data_blocks/ and mesh_patch_import/)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPORA = os.path.join(HERE, '..', 'tests', 'fuzz', 'corpus')


def block(b):
    header = bytearray(48)
    # type 4, name at 44, 1 primitive, 3 vertices, 3 indices, indices at 96, one entry
    struct.pack_into('<7I', header, 0, 4, 44, 1, 3, 3, 96, 1)
    struct.pack_into('<4I', header, 28, 0, 0, 48, 48)
    header[44] = ord('a')
    positions = b''.join(struct.pack('<4f', i + b, float(i == 1), 0, 1) for i in range(3))
    return bytes(header) + positions + struct.pack('<3I', 0, 1, 2) + b'\0' * 4


def form(count, tag):
    blocks = [block(b) for b in range(count)]
    d = (8 * count + 19) & ~15
    directory = struct.pack('<I', count)
    offset = d
    for x in blocks:
        directory += struct.pack('<2I', offset, len(x))
        offset += len(x)
    payload = directory + b'\0' * (d - len(directory)) + b''.join(blocks)
    return struct.pack('<4I', tag, 0, len(payload), 0) + payload


for target in ('mesh_data_blocks', 'mesh_patch_import'):
    out = os.path.join(CORPORA, target)
    os.makedirs(out, exist_ok=True)
    for i, (count, tag) in enumerate([(0, 0x200), (1, 0x200), (2, 0x210), (3, 0x200)]):
        with open(os.path.join(out, 'seed%d' % i), 'wb') as f:
            f.write(form(count, tag))
