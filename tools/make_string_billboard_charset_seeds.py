#!/usr/bin/env python3
"""Writes the seeds of the text billboard's character-set fuzz target: a 6-byte head (kerning,
line pitch, glyph width as signed 16-bit little-endian) and an expression in UTF-16: plain sets,
ranges, escapes, a descending range, a range to the last code unit, surrogates, line feeds and
pitches near the ends of 16 bits.

    tools/make_string_billboard_charset_seeds.py   writes tests/fuzz/corpus/string_billboard_charset/
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')


def seed(expr, kerning=0, pitch=32, width=16):
    return struct.pack('<hhh', kerning, pitch, width) + expr.encode('utf-16-le', 'surrogatepass')


SEEDS = {
    'hex_digits': seed('0-9A-F'),
    'plain': seed('ABCabc 123'),
    'escapes': seed('\\-\\\\a\\'),
    'descending': seed('z-a'),
    'leading_dash': seed('-Z'),
    'trailing_dash': seed('A-'),
    'whole_plane': seed('\u0000-\uffff', width=1),
    'surrogates': seed('\ud800-\udbff\udc00'),
    'kana': seed('\u3041-\u3096\u30fc'),
    'lines': seed('A\nB\n\nC', pitch=-32768),
    'wide_steps': seed('0-9', kerning=32767, pitch=32767, width=32767),
    'negative_glyphs': seed('A-Z', kerning=-7, width=-32768),
}


def main():
    out = os.path.join(ROOT, 'tests/fuzz/corpus/string_billboard_charset')
    os.makedirs(out, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out, 'gen_' + name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
