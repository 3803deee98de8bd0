#!/usr/bin/env python3
"""Writes the seed inputs of the instance-block fuzz target into tests/fuzz/corpus/instance_blocks/:
instance blocks (tag 256, body length, count, 72-byte records) of none, one and several
instances, and blocks the owners refuse (another tag, too few records, a count that wraps 32
bits when multiplied by 72), for each owner, given as the binary set and as the instances text.
The first byte of each seed picks the owner and the way in, as the target reads it."""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fuzz', 'corpus', 'instance_blocks')

IDENTITY = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]


def record(matrix=None, mul=0xFFFFFFFF, add=0):
    return struct.pack('<16f', *(matrix or IDENTITY)) + struct.pack('<II', mul, add)


def block(records, count=None, tag=256):
    n = len(records) if count is None else count
    return struct.pack('<IIIII', tag, 0, (4 + 72 * n) & 0xFFFFFFFF, 0, n) + b''.join(records)


def moved(x, y, z, zoom=(1, 1, 1)):
    m = list(IDENTITY)
    m[0], m[5], m[10] = zoom
    m[3], m[7], m[11] = x, y, z
    return m


BLOCKS = {
    'none': block([]),
    'one': block([record()]),
    'three': block([record(moved(1, 2, 3, (2, 1, 1))), record(moved(0, 0, 0), 0x80FFFFFF, 0x102030),
                    record([0, -1, 0, 5, 1, 0, 0, 0, 0, 0, 1, -5, 0, 0, 0, 1], 0xFE000000, 0)]),
    'short': block([record()], count=2),
    'other_tag': block([record()], tag=0x200),
    'wrapping_count': block([record()], count=0x38E38E3A),
}
OWNERS = ['multi_instance', 'physics', 'mesh_buffer', 'multi_model']

os.makedirs(ROOT, exist_ok=True)
for kind, owner in enumerate(OWNERS):
    for name, data in BLOCKS.items():
        for way, bit in (('binary', 4), ('text', 0)):
            with open(os.path.join(ROOT, 'gen_%s_%s_%s' % (owner, way, name)), 'wb') as f:
                f.write(bytes([kind | bit]) + data)
# The instances text given as it stands: base64 characters, and some that are not.
with open(os.path.join(ROOT, 'gen_raw_text'), 'wb') as f:
    f.write(bytes([8]) + b'AAEAAAAAAAAEAAAAAAAAAA==')
with open(os.path.join(ROOT, 'gen_raw_text_broken'), 'wb') as f:
    f.write(bytes([9]) + b'AAEA*AAA\x00==')
