#!/usr/bin/env python3
"""Writes the golden atlas of the model texture atlas test.

Two 4 x 4 textures, each texel a colour made from its position, are packed for two materials
whose meshes use the texture coordinates given below. The atlas is worked out here from the
rules alone (cells of the used rectangle plus a one-texel border, side by side, the texture
repeated so that the rectangle's corner texel lands on the cell's corner), independently of the
engine, and written as an RGBA PNG with zlib.
"""
import math
import os
import struct
import sys
import zlib

TEXTURE_SIZE = 4
# Per material: the texture coordinates its mesh uses (u, v pairs).
# Both cells come out 9 x 9, square cells of one size, so they are placed in material order,
# side by side.
MESH_UVS = [
    [(-2.5, -1.2), (2.0, 5.0), (0.0, 0.0)],
    [(1.0, -2.5), (6.2, 1.0), (1.0, 3.0)],
]


def texel(material, x, y):
    """ARGB of a texel: distinct per material and position, opaque."""
    r = 40 + 50 * x
    g = 30 + 60 * y
    b = 200 if material == 0 else 60
    return (255, r, g, b)


def round_half_away(v):
    return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)


def content_rect(uvs):
    min_u, min_v, max_u, max_v = 0.0, 0.0, float(TEXTURE_SIZE), float(TEXTURE_SIZE)
    for u, v in uvs:
        min_u, min_v = min(min_u, u), min(min_v, v)
        max_u, max_v = max(max_u, u), max(max_v, v)
    x = round_half_away(min_u - 0.49999)
    y = round_half_away(min_v - 0.49999)
    right = round_half_away(max_u + 0.49999)
    bottom = round_half_away(max_v + 0.49999)
    return (x - 1, y - 1, right - x + 2, bottom - y + 2)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), '..', 'tests', 'fixtures', 'model', 'atlas_two_textures.png')
    rects = [content_rect(uvs) for uvs in MESH_UVS]
    assert rects[0][2:] == rects[1][2:] and rects[0][2] == rects[0][3], 'square cells of one size'
    cells = []
    x = 0
    for rect in rects:
        cells.append((x, 0, rect[2], rect[3]))
        x += rect[2]
    width = (x + 7) // 8 * 8
    height = (max(r[3] for r in rects) + 7) // 8 * 8
    rows = []
    for py in range(height):
        row = bytearray([0])  # filter type none
        for px in range(width):
            argb = (0, 0, 0, 0)
            for m, (cx, cy, cw, ch) in enumerate(cells):
                if cx <= px < cx + cw and cy <= py < cy + ch:
                    tx = (rects[m][0] + px - cx) % TEXTURE_SIZE
                    ty = (rects[m][1] + py - cy) % TEXTURE_SIZE
                    argb = texel(m, tx, ty)
            a, r, g, b = argb
            row += bytes([r, g, b, a])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(b''.join(rows), 9))
    png += chunk(b'IEND', b'')
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, 'wb') as f:
        f.write(png)
    print(out, width, height, rects)


if __name__ == '__main__':
    main()
