#!/usr/bin/env python3
"""Makes docs/first_screens.png, the README's picture of the sample's first screens.

It reads the title and message pictures that the first-screens test writes (8-bit RGBA PNG,
as the test host writes them), reduces each by a box filter and sets them side by side.
Only zlib is needed.

  tools/make_readme_picture.py OUTPUT_FOLDER_OF_THE_TEST [FACTOR]
  e.g. tools/make_readme_picture.py build/tools/e2e-first-screens-direct/first 4
"""
import os
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace != 0:
        raise SystemExit(f"{path}: only 8-bit RGBA without interlacing is read")
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = prev[i]
            corner = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def reduce(width, height, rows, factor):
    out_w, out_h = width // factor, height // factor
    out = []
    for oy in range(out_h):
        line = bytearray(out_w * 3)
        for ox in range(out_w):
            for c in range(3):
                total = 0
                for y in range(oy * factor, oy * factor + factor):
                    row = rows[y]
                    for x in range(ox * factor, ox * factor + factor):
                        total += row[x * 4 + c]
                line[ox * 3 + c] = total // (factor * factor)
        out.append(line)
    return out_w, out_h, out


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def side_by_side(pictures, gap=8):
    """RGB pictures (width, height, rows) in one row, a white gap between each two."""
    width = sum(p[0] for p in pictures) + gap * (len(pictures) - 1)
    height = max(p[1] for p in pictures)
    rows = []
    for y in range(height):
        line = bytearray()
        for index, (w, h, picture) in enumerate(pictures):
            if index > 0:
                line += bytearray([255, 255, 255] * gap)
            line += picture[y] if y < h else bytearray(w * 3)
        rows.append(line)
    return width, height, rows


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    folder = sys.argv[1]
    factor = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    pictures = [reduce(*read_png(os.path.join(folder, name)), factor) for name in ("title.png", "message.png")]
    width, height, rows = side_by_side(pictures)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "first_screens.png")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    write_png(out, width, height, rows)
    print(f"wrote {os.path.normpath(out)} ({width} x {height})")


if __name__ == "__main__":
    main()
