#!/usr/bin/env python3
"""Writes the seed corpus of the calmeth_stream_reads fuzz target from the byte tables of the
stream tests: an encoding byte (0 shift_jis ... 4 utf-16), a count of reads, then the file's
bytes. Files are named gen_*, so inputs kept from fuzz runs stay.

  tools/make_calmeth_stream_seeds.py [CORPUS_ROOT]   (default tests/fuzz/corpus)
"""
import os
import sys

CASES = [
    (1, 8, b"ab\r\ncd\n\ne\rf"),
    (4, 6, b"\x0a\x01x\x00\x0a\x00y\x00"),
    (0, 4, b"\x82\xa0\r\n"),
    (1, 3, b"\x03\x00\x00\x00abc"),
    (1, 3, b"\x05\x00\x00\x00abc"),
    (1, 3, b"\xff\xff\xff\x7fabc"),
    (1, 10, b"\x01\x00\x00\x00\x00\x00\xc0\x3f\xfe\xff"),
    (1, 2, b"x" * 255 + b"\r\nz"),
]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join("tests", "fuzz", "corpus")
    folder = os.path.join(root, "calmeth_stream_reads")
    os.makedirs(folder, exist_ok=True)
    for i, (encoding, reads, data) in enumerate(CASES):
        with open(os.path.join(folder, "gen_%02d" % i), "wb") as out:
            out.write(bytes([encoding, reads]) + data)


if __name__ == "__main__":
    main()
