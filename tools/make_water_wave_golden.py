#!/usr/bin/env python3
"""Prints the water controller's 204-byte wave record for a seed and a time, computed here
from the generator's rules apart from the engine, as the C++ rows of its golden-bytes test.

Usage: make_water_wave_golden.py [seed] [time]   (defaults 0 and 1.5; masters 1, no rotation)
"""
import math
import struct
import sys

M32 = 0xFFFFFFFF


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def waves(seed):
    s = seed & M32
    r = ((s * 15813251 + 2744427879) & M32) ^ s
    out = []
    for i in range(8):
        c = []
        for _ in range(4):
            r = (r * 251 + 9685387) & M32
            c.append(r)
        c1, c2, c3, c4 = c
        bump = i >= 4
        angle = (c1 >> 8) % 90 + 90.0 * i + (45 if bump else 0)
        rad = angle * math.pi / 180
        if bump:
            amp = f32(f32((c2 >> 8) % 99 + 30) / f32(200.0))
            freq = 600.0 / ((c3 >> 8) % 100 + 50)
        else:
            amp = ((c2 >> 8) % 70 + 30) * 0.01
            freq = 300.0 / ((c3 >> 8) % 200 + 100)
        speed = (1 + ((c4 >> 8) % 100) * 0.01) * math.pi * (0.5 if bump else 0.25)
        out.append((f32(amp), f32(freq), f32(speed), f32(math.sin(rad)), f32(math.cos(rad))))
    return out


def record(seed, time):
    body = b''
    for amp, freq, speed, dx, dy in waves(seed):
        body += struct.pack('<5f', amp, f32(freq * 1.0), f32(speed * f32(time * 1.0)), dx, dy)
    body += struct.pack('<3f', 1, 0, 0) + struct.pack('<3f', 0, 0, 1)
    body += struct.pack('<5f', 1.0, 1.0, 300.0, 0.05, 0.5)
    assert len(body) == 204
    return body


def main():
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    time = float(sys.argv[2]) if len(sys.argv) > 2 else 1.5
    words = struct.unpack('<51I', record(seed, time))
    for k in range(0, 51, 5):
        print('    ' + ', '.join('0x%08X' % w for w in words[k:k + 5]) + ',')


if __name__ == '__main__':
    main()
