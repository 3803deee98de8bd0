#!/usr/bin/env python3
"""Writes the golden picture of the default "perlin_image" procedure (256 x 256, seed 1,
black to white through two greys, full alpha) from the procedure's formulas, independently of
the engine's code: the hash table from the seed, six octaves of improved gradient noise that
wrap at their periods, the quintic fade, the cut-off and the four-colour band.

    tools/make_noise_golden.py [OUT]   default tests/fixtures/scene3d/perlin_default_256.png

Values are rounded to single floats where the procedure works in them; the test allows a
difference of 1 per channel for the rest.
"""
import os
import struct
import sys
import zlib

W = H = 256
D = 1
SEED = 1
LOW, HIGH = 0.0, 1.0
POS1 = struct.unpack('<f', struct.pack('<I', 0x3EAAAAAA))[0]
POS2 = struct.unpack('<f', struct.pack('<I', 0x3F2AAAAA))[0]
COLOURS = [0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF]
ALPHA0 = ALPHA3 = 1.0


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def hash_table(seed):
    m = 0xFFFFFFFF
    r = ((seed * 15813251 + 0xA394A567) & m) ^ seed
    table = [0] * 512
    for i in range(256):
        r = (r * 251 + 9685387) & m
        table[i] = table[i + 256] = (r >> 8) & 255
    return table


def fade(t):
    return t * t * t * (t * (t * 6 - 15) + 10)


def grad(h, u, v, w):
    return [u + v, -u + v, u - v, -u - v, u + w, -u + w, u - w, -u - w,
            v + w, -v + w, v - w, -v - w, u + v, -v + w, v - u, -v - w][h & 15]


def lerp(t, a, b):
    return a + t * (b - a)


def noise(x, y, z, period, T):
    X, Y, Z = int(x) & 255, int(y) & 255, int(z) & 255
    xf, yf, zf = x - int(x), y - int(y), z - int(z)
    X1 = ((X + 1) % period[0]) & 255
    Y1 = ((Y + 1) % period[1]) & 255
    Z1 = ((Z + 1) % period[2]) & 255
    h = lambda a, b, c: T[T[T[a] + b] + c]
    u, v, w = fade(xf), fade(yf), fade(zf)
    x1 = lerp(u, grad(h(X, Y, Z), xf, yf, zf), grad(h(X1, Y, Z), xf - 1, yf, zf))
    x2 = lerp(u, grad(h(X, Y1, Z), xf, yf - 1, zf), grad(h(X1, Y1, Z), xf - 1, yf - 1, zf))
    x3 = lerp(u, grad(h(X, Y, Z1), xf, yf, zf - 1), grad(h(X1, Y, Z1), xf - 1, yf, zf - 1))
    x4 = lerp(u, grad(h(X, Y1, Z1), xf, yf - 1, zf - 1), grad(h(X1, Y1, Z1), xf - 1, yf - 1, zf - 1))
    return f32(lerp(w, lerp(v, x1, x2), lerp(v, x3, x4)) * 0.5 + 0.5)


def colours_with_alpha():
    a0, a3 = ALPHA0 * 255, ALPHA3 * 255
    d = (a3 - a0) / 3
    def byte(a):
        r = int(a + 0.5) if a >= 0 else -int(-a + 0.5)
        return max(0, min(255, r))
    alphas = [byte(a0), byte(a0 + d), byte(a3 - d), byte(a3)]
    return [(c & 0xFFFFFF) | (a << 24) for c, a in zip(COLOURS, alphas)]


def pixel(i, j, k, T, colours):
    total = 0.0
    for o in range(6):
        f = 1.0 / (64 >> o)
        w = 1.0 / (2 << o)
        shift = 6 - o
        period = (max(1, W >> shift), max(1, H >> shift), max(1, D >> shift))
        total = f32(total + w * noise(f32((i + 0.5) * f), f32((j + 0.5) * f), f32((k + 0.5) * f), period, T))
    v = f32(total / 0.984375)
    q = f32(fade(v))
    l = f32((q - f32(LOW)) * f32(1.0 / (HIGH - LOW)))
    if l < POS1:
        pair, t = 0, l / POS1
    elif l < POS2:
        pair, t = 1, (l - POS1) / (POS2 - POS1)
    else:
        pair, t = 2, (l - POS2) / (1 - POS2)
    t = f32(t)
    t = 0.0 if not t > 0 else min(t, 1.0)
    b, a = int(t * 256), int((1.0 - t) * 256)
    c1, c2 = colours[pair], colours[pair + 1]
    out = 0
    for shift in (0, 8, 16, 24):
        x = ((((c1 >> shift) & 255) * a) >> 8) + ((((c2 >> shift) & 255) * b) >> 8)
        out |= min(x, 255) << shift
    return out


def write_png(path, width, height, argb):
    rows = b''
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            p = argb[y * width + x]
            row += bytes([(p >> 16) & 255, (p >> 8) & 255, p & 255, (p >> 24) & 255])
        rows += bytes(row)
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'tests/fixtures/scene3d/perlin_default_256.png')
    T = hash_table(SEED)
    colours = colours_with_alpha()
    argb = [pixel(i, j, 0, T, colours) for j in range(H) for i in range(W)]
    write_png(out, W, H, argb)


if __name__ == '__main__':
    main()
