#!/usr/bin/env python3
"""Prints the bytes of the Japanese line of the File text tests in each code page, as C++ rows.

The File object's text tests compare what "WriteText" writes (the line, CR, LF) with what
Python's codecs make of the same line; rerun this after changing the line.
"""

LINE = "セーブ：第1章「始まり」"
CODECS = [("shift_jis", "shift_jis"), ("utf-8", "utf-8"), ("iso-2022-jp", "iso2022_jp"),
          ("euc-jp", "euc_jp"), ("utf-16", "utf-16-le")]

for name, codec in CODECS:
    data = (LINE + "\r\n").encode(codec)
    print('      {"%s", "%s"},' % (name, "".join("\\x%02x" % b for b in data)))
