#!/usr/bin/env python3
"""Checks pixels of an uncompressed 24- or 32-bit bitmap against expected colours.

    check_bitmap_colours.py FILE X,Y=RRGGBB [X,Y=RRGGBB ...]

Prints "colours hold" when every pixel (row 0 at the top) has its colour, otherwise one
"FAIL" line per pixel that differs; exits 1 on a difference or an unreadable file."""
import struct
import sys


def pixel(data, x, y):
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height = struct.unpack_from('<ii', data, 18)
    depth = struct.unpack_from('<H', data, 28)[0]
    if depth not in (24, 32) or not 0 <= x < width or not 0 <= y < abs(height):
        raise ValueError(f'no pixel ({x},{y}) in a {width}x{height} {depth}-bit bitmap')
    size = depth // 8
    stride = (width * size + 3) & ~3
    row = height - 1 - y if height > 0 else y
    at = offset + row * stride + x * size
    b, g, r = data[at], data[at + 1], data[at + 2]
    return f'{r:02X}{g:02X}{b:02X}'


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        with open(argv[1], 'rb') as f:
            data = f.read()
        failed = False
        for check in argv[2:]:
            where, want = check.split('=')
            x, y = (int(v) for v in where.split(','))
            got = pixel(data, x, y)
            if got != want.upper():
                print(f'FAIL: ({x},{y}) is {got}, not {want.upper()}')
                failed = True
    except (OSError, ValueError, struct.error) as error:
        print(f'FAIL: {argv[1]}: {error}')
        return 1
    if failed:
        return 1
    print('colours hold')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
