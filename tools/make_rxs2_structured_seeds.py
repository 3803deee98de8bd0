#!/usr/bin/env python3
"""Writes the seeds of the structured binary reader's fuzz target into
tests/fuzz/corpus/rxs2_structured, and their programs one a line into
tests/fuzz/rxs2_structured_programs.txt: the files Array.saveStruct and Dictionary.saveStruct write
with the mode "b" for the programs in PROGRAMS (the test StructuredForms.OurWritesAreTheFuzzSeeds
runs those programs and compares their files with these bytes)."""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fuzz', 'corpus',
                    'rxs2_structured')
PROGRAM_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fuzz',
                            'rxs2_structured_programs.txt')
MAGIC = b'KBAD100\0'


class Null:
    pass


class Void:
    pass


class Map(dict):
    pass


class Self:
    """The map being written, met again inside itself."""


def counted(small, tag16, tag32, n):
    if n <= 15:
        return bytes([small + n])
    if n <= 0xFFFF:
        return bytes([tag16]) + struct.pack('<H', n)
    return bytes([tag32]) + struct.pack('<I', n)


def string(s):
    units = s.encode('utf-16-le')
    n = len(units) // 2
    if n <= 31:
        head = bytes([0xA0 + n])
    elif n <= 0xFF:
        head = bytes([0xC4, n])
    elif n <= 0xFFFF:
        head = b'\xc5' + struct.pack('<H', n)
    else:
        head = b'\xc6' + struct.pack('<I', n)
    return head + units


def integer(v):
    if 0 <= v <= 0x7F:
        return bytes([v])
    if 0 <= v <= 0xFF:
        return b'\xcc' + struct.pack('<B', v)
    if 0 <= v <= 0xFFFF:
        return b'\xcd' + struct.pack('<H', v)
    if 0 <= v <= 0xFFFFFFFF:
        return b'\xce' + struct.pack('<I', v)
    if v >= 0:
        return b'\xcf' + struct.pack('<Q', v)
    if v >= -128:
        return b'\xd0' + struct.pack('<b', v)
    if v >= -32768:
        return b'\xd1' + struct.pack('<h', v)
    if v >= -2147483648:
        return b'\xd2' + struct.pack('<i', v)
    return b'\xd3' + struct.pack('<q', v)


def record(v):
    if v is Void:
        return b'\xc1'
    if v is Null or v is Self:
        return b'\xc0'
    if isinstance(v, bytes):
        n = len(v)
        if n <= 5:
            return bytes([0xD4 + n]) + v
        return (b'\xda' + struct.pack('<H', n) if n <= 0xFFFF else b'\xdb' + struct.pack('<I', n)) + v
    if isinstance(v, str):
        return string(v)
    if isinstance(v, float):
        return b'\xcb' + struct.pack('<d', v)
    if isinstance(v, int):
        return integer(v)
    if isinstance(v, Map):
        out = counted(0x80, 0xDE, 0xDF, len(v))
        for key, value in v.items():
            out += string(key) + record(value)
        return out
    out = counted(0x90, 0xDC, 0xDD, len(v))
    for element in v:
        out += record(element)
    return out


# (the program that writes the file, the value it saves)
PROGRAMS = [
    ("[].saveStruct('f', 'b');", []),
    ("[0, 1, 127, 128, 65535, 65536, 4294967296, -1, -129, -32769, -4294967296].saveStruct('f', 'b');",
     [0, 1, 127, 128, 65535, 65536, 4294967296, -1, -129, -32769, -4294967296]),
    ("['', 'a', 'x'.repeat(31), 'y'.repeat(32), 'z'.repeat(256), '\u3042'].saveStruct('f', 'b');",
     ['', 'a', 'x' * 31, 'y' * 32, 'z' * 256, '\u3042']),
    ("[<% 01 02 03 04 05 %>, <% 01 02 03 04 05 06 %>, 1.5, -0.25, void, null].saveStruct('f', 'b');",
     [b'\x01\x02\x03\x04\x05', b'\x01\x02\x03\x04\x05\x06', 1.5, -0.25, Void, Null]),
    ("var d = %[]; d.self = d; (Dictionary.saveStruct incontextof d)('f', 'b'); d.self = void;", Map(self=Self)),
    ("[[%['k' => [1, [2]]]]].saveStruct('f', 'b');", [[Map(k=[1, [2]])]]),
    ("var e = %[]; (Dictionary.saveStruct incontextof e)('f', 'b');", Map()),
    ("var a = []; for (var i = 0; i < 16; i++) a.add(i * 20); a.saveStruct('f', 'b');",
     [i * 20 for i in range(16)]),
]


def main():
    os.makedirs(ROOT, exist_ok=True)
    for i, (_, value) in enumerate(PROGRAMS):
        with open(os.path.join(ROOT, 'seed%02d' % i), 'wb') as f:
            f.write(MAGIC + record(value))
    with open(PROGRAM_LIST, 'w', encoding='utf-8') as f:
        for program, _ in PROGRAMS:
            f.write(program + '\n')


if __name__ == '__main__':
    main()
