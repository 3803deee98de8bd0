#!/usr/bin/env python3
"""Writes the seed corpus of the calmeth_string_members fuzz target from the format, path and
code cases of the String tests: the first text's length (one byte), the first text, then the
second. Files are named gen_*, so inputs kept from fuzz runs stay.

  tools/make_calmeth_string_seeds.py [CORPUS_ROOT]   (default tests/fuzz/corpus)
"""
import os
import sys

CASES = [
    ("%5d|%05d|%03d", "x"),
    ("%x %02X %s %.2f %% %q", "abc"),
    ("%999999d%c%C%S", ""),
    ("C:\\dir\\file.tar.gz", "sub\\f.txt"),
    ("res://host/a", "/b"),
    ("C:\\a\\x\\y\\z\\v\\w", "C:\\a\\b\\c.txt"),
    ("a/./b/../../c/..", "\\\\server\\share"),
    ("\\x41\\q\\101\\", "a\"\"b"),
    ("YWJj\nYW", "0aBfz"),
    ("aaa", "aa"),
    ("", ""),
]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join("tests", "fuzz", "corpus")
    folder = os.path.join(root, "calmeth_string_members")
    os.makedirs(folder, exist_ok=True)
    for i, (first, second) in enumerate(CASES):
        a = first.encode("utf-8")
        with open(os.path.join(folder, "gen_case%d" % i), "wb") as f:
            f.write(bytes([len(a)]) + a + second.encode("utf-8"))


if __name__ == "__main__":
    main()
