#!/usr/bin/env python3
"""Writes the seed inputs of the RXS2 fuzz targets into tests/fuzz/corpus/rxs2_*:
the number forms the reader accepts and refuses, sprintf templates with arguments, and UTF-8
texts that convert and that are refused."""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fuzz', 'corpus')


def write(folder, name, data):
    path = os.path.join(ROOT, folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), 'wb') as f:
        f.write(data)


def u16(text):
    return text.encode('utf-16-le')


NUMBERS = ['0x1.8p1', '017p2', '0x1p-1023', '0x1p1024', '09', '-  12', ' 12', 'true5', '-NaN', '0xg',
           '0b2', '0p1', '0xFFFFFFFFFFFFFFFF', '  -12.5e1x', '1e', '1e999', '123456789012345678901234567890']
for i, text in enumerate(NUMBERS):
    write('rxs2_number_text', 'seed%02d' % i, u16(text))

TEMPLATES = [(2, '%05.1f|%d', ['', '2']), (1, '%x', ['']), (1, '%c', ['A']), (2, '%*s', ['', 'x']),
             (0, 'ab%5', []), (1, '%.x', ['']), (1, '%500.500f', ['']), (1, '%d %d', [''])]
for i, (count, template, args) in enumerate(TEMPLATES):
    write('rxs2_sprintf', 'seed%02d' % i, bytes([count]) + u16(template + '\uffff' + '\0'.join(args)))

NARROW = [b'plain', b'\xc3\xa9t\xc3\xa9', b'\xe2\x82\xac', b'\xed\xa0\x80', b'\xe0\x80\x80', b'\xf0\x9f\x98\x80',
          b'\xc1\xbf', b'\xe2\x82']
for i, data in enumerate(NARROW):
    write('rxs2_narrow_text', 'seed%02d' % i, data)

# Pack and unpack: a direction byte (1 pack, 0 unpack), the template, a zero, the data.
PACK = [(1, 'C*', b''), (1, 'a3A4', b'xy'), (1, 'H*', b'abc'), (1, 'b*B8', b'10000001'), (1, 'm*', b'QUI='),
        (1, 'x2CX1@8nN', b''), (1, 'fdvV', b''), (1, 'x2000000000', b''), (0, 'C*', b'\x01\x02\x03'),
        (0, 'n2a*', b'\x01\x02\x03A\x00B'), (0, 'x2CX1C', b'ABC'), (0, 'b*h*H3', b'\x4f\x01'), (0, 'Cm', b'ABC'),
        (0, 'N2000000000C', b'AB'), (0, 's*S*l*L*', bytes(range(16)))]
for i, (direction, template, data) in enumerate(PACK):
    write('rxs2_pack', 'seed%02d' % i, bytes([direction]) + template.encode() + b'\0' + data)

# RegExp: the pattern, a zero, a flag byte (1 g, 2 i), the target as UTF-16.
REGEXPS = [('a(b)?c', 0, 'xac'), ('a', 1, 'aXaY'), (',', 1, 'a,b,,c'), ('(', 0, 'x'), ('^b', 2, 'AB'),
           ('(a|b)*c', 1, 'ababababc'), ('\\w+@\\w+', 0, 'me@here'), ('(?:)', 1, ''), ('[', 0, ''),
           ('(a*)*b', 0, 'aaaaaaaaaaaaaaaaaaaa')]
for i, (pattern, flags, target) in enumerate(REGEXPS):
    write('rxs2_regexp', 'seed%02d' % i, pattern.encode() + b'\0' + bytes([flags]) + u16(target))

# Date texts, one byte a character.
DATES = ['Mon, 15 Jan 2024 10:20:30 GMT', '15-Jan-24 10:20 JST (sent by x)', '2024/01/15 10:20:30 +0900',
         'Tue Jan 16 10:20:30 2024', '01/15/2024 10:20', 'Jan 15, 2024 10:20', '15 Jan 2024 12:30 PM',
         '15 Jan 2024 PM 3:04', 'Ju 4 2024 10:20', '15 Jan 2024 10:20:30.999 a.m.', 'Sept. 9 99 1:2 GMT-0330',
         '4294967296 Jan 2147483648 99999:99999']
for i, text in enumerate(DATES):
    write('rxs2_date', 'seed%02d' % i, text.encode('latin-1'))
# The same parser over UTF-16 texts: a first byte 1, then the units.
WIDE_DATES = ['15 Jan 2024 10\u3000:20', 'Jan\u0100 4 2024 10:20', '15 Jan 2024 \u0102 10:20']
for i, text in enumerate(WIDE_DATES):
    write('rxs2_date', 'wide%02d' % i, b'\x01' + u16(text))
