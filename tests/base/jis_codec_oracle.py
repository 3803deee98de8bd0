#!/usr/bin/env python3
"""Writes the answers of Python's cp932, euc_jp and iso2022_jp codecs as an oracle for the
base library's code-conversion tests: one little-endian int32 per entry, -1 = no mapping.

  [0x8000]  cp932 decode of every two-byte sequence lead 0x80-0xFF, trail 0x00-0xFF
  [0x4000]  JIS X 0212 (euc_jp 0x8F row|0x80 cell|0x80) decode, index row << 7 | cell
  [0x10000] cp932 encode of each BMP code point: byte, or lead << 8 | trail
  [0x10000] euc_jp encode: length << 24 | bytes
  [0x10000] iso2022_jp encode of the lone character: 1 << 24 | byte (ASCII),
            2 << 24 | row << 8 | cell (ESC $ B), 3 << 24 | byte (ESC ( J)
"""
import array
import sys


def decode(data, codec):
    try:
        text = data.decode(codec)
    except UnicodeDecodeError:
        return -1
    return ord(text) if len(text) == 1 else -1


def main(path):
    out = []
    for lead in range(0x80, 0x100):
        for trail in range(0x100):
            out.append(decode(bytes([lead, trail]), "cp932"))
    for row in range(0x80):
        for cell in range(0x80):
            if 0x21 <= row <= 0x7E and 0x21 <= cell <= 0x7E:
                out.append(decode(bytes([0x8F, row | 0x80, cell | 0x80]), "euc_jp"))
            else:
                out.append(-1)
    chars = [chr(cp) if not 0xD800 <= cp <= 0xDFFF else None for cp in range(0x10000)]
    for cp, ch in enumerate(chars):
        try:
            b = ch.encode("cp932") if ch else b""
        except UnicodeEncodeError:
            b = b""
        out.append(int.from_bytes(b, "big") if 1 <= len(b) <= 2 else -1)
    for cp, ch in enumerate(chars):
        try:
            b = ch.encode("euc_jp") if ch else b""
        except UnicodeEncodeError:
            b = b""
        out.append(len(b) << 24 | int.from_bytes(b, "big") if 1 <= len(b) <= 3 else -1)
    for cp, ch in enumerate(chars):
        try:
            b = ch.encode("iso2022_jp") if ch else b""
        except UnicodeEncodeError:
            b = b""
        if len(b) == 1:
            v = 1 << 24 | b[0]
        elif len(b) == 8 and b[:3] == b"\x1b$B" and b[5:] == b"\x1b(B":
            v = 2 << 24 | b[3] << 8 | b[4]
        elif len(b) == 7 and b[:3] == b"\x1b(J" and b[4:] == b"\x1b(B":
            v = 3 << 24 | b[3]
        else:
            v = -1
        out.append(v)
    data = array.array("i", out)
    if sys.byteorder != "little":
        data.byteswap()
    with open(path, "wb") as f:
        data.tofile(f)


if __name__ == "__main__":
    main(sys.argv[1])
