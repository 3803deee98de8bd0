#!/usr/bin/python3
"""Writes tests/fixtures/movie/half_size_frame0.png: frame 0 of the movie drawing test
(64 x 48, the formula of MoviePixel in tests/movenagl/movie/movie_test_support.h, constant over
2 x 2 blocks) at half size, so that every pixel is the colour of its block whatever filter
scales it. Uses only the standard library (zlib for the PNG); tools/make_movie_fixtures.sh runs
it. The fixture is checked in; the build does not run this."""
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "movie")
WIDTH, HEIGHT = 64, 48


def movie_pixel(x, y, frame):
    """The colour of pixel (x, y) of frame `frame`, as R, G, B."""
    bx, by = x // 2, y // 2
    r = (bx * 37 + frame * 11) & 0xFF
    g = (by * 23 + bx * 5 + frame * 3) & 0xFF
    b = ((bx ^ by) * 13 + frame * 29) & 0xFF
    return r, g, b


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    # make_movie_fixtures.sh names a staging folder; by hand the picture goes to the fixtures.
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out, exist_ok=True)
    w, h = WIDTH // 2, HEIGHT // 2
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            row.extend(movie_pixel(2 * x, 2 * y, 0))
        rows.append(row)
    with open(os.path.join(out, "half_size_frame0.png"), "wb") as f:
        f.write(png(w, h, rows))


if __name__ == "__main__":
    main()
