#!/usr/bin/env python3
"""Writes the seeds of fuzz_replacing_file (tests/fuzz/corpus/replacing_file/): operation lists
over the replacing file, one byte an operation with its operands after it (the layout is in the
target's first comment): plain saves, seeks before the start and past the end, truncation, reads
back, and each kind of failure armed before the commit."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'tests', 'fuzz', 'corpus', 'replacing_file')

WRITE, SEEK_SET, SEEK_CUR, SEEK_END, SET_END, READ, FAIL, COMMIT = range(8)


def write(text):
    return bytes([WRITE, len(text)]) + text


SEEDS = {
    'save': write(b'<scene/>') + bytes([COMMIT]),
    'nothing_committed': write(b'half a scene'),
    'empty_save': bytes([COMMIT]),
    'rewrite_in_place': write(b'abcdef') + bytes([SEEK_SET, 0]) + write(b'XY') + bytes([SEEK_END, 0xFE]) +
    bytes([SET_END, SEEK_SET, 0, READ, 16, COMMIT]),
    'gap_past_the_end': bytes([SEEK_SET, 3]) + write(b'tail') + bytes([SEEK_CUR, 0xF0, READ, 32, COMMIT]),
    'seek_before_the_start': write(b'ab') + bytes([SEEK_CUR, 0x80, COMMIT]),
    'failed_write': bytes([FAIL, 0]) + write(b'lost') + bytes([COMMIT]),
    'failed_fsync': write(b'kept?') + bytes([FAIL, 1, COMMIT]),
    'failed_rename': write(b'kept?') + bytes([FAIL, 2, COMMIT]),
    'failed_truncate': write(b'abc') + bytes([FAIL, 3, SET_END, COMMIT]),
}

os.makedirs(OUT, exist_ok=True)
for name, ops in SEEDS.items():
    with open(os.path.join(OUT, 'gen_' + name), 'wb') as f:
        f.write(ops)
