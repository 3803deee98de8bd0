#!/usr/bin/env python3
"""Writes the RXS2 source fuzz target's seeds of bytes that are not source text: invalid UTF-8
and NULs, next to the hand-written programs of tests/fuzz/corpus/rxs2_compile/. The first byte
picks the mode (0 script, 1 expression), as the target reads it.

    tools/make_rxs2_source_seeds.py
"""
import os

SEEDS = {
    'bad_lone_ff.rxs': b'\x00\xff',
    'bad_truncated_sequence.rxs': b'\x00var s = "\xe3\x81";\n',
    'bad_overlong_slash.rxs': b'\x00var a = 1;\nvar b = \xc0\xaf;\n',
    'bad_surrogate_half.rxs': b'\x00var s = "\xed\xa0\x80";\n',
    'bad_four_byte.rxs': b'\x01"\xf0\x9f\x98\x80"',
    'nul_in_string.rxs': b'\x00var s = "a\x00b"; throw s;\n',
    'nul_after_statement.rxs': b'\x00var a = 1;\x00 a = (;\n',
    'nul_in_expression.rxs': b'\x011 +\x00 2',
}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fuzz', 'corpus', 'rxs2_compile')
    for name, data in SEEDS.items():
        with open(os.path.join(root, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
