#!/usr/bin/env python3
"""Writes the media the script tools' tests play and show (tests/fixtures/tools/), with Python's
own wave and zlib modules, so that the engine's readers are checked against independent writers.

beep.wav (in calmeth/, scenario/ and sorvath/): 16-bit mono at 8,000 Hz, 2,000 sample frames
(250 ms) of a 500 Hz square wave at amplitude 8,000.
long_beep.wav (in scene/): the same square wave, 3,200 sample frames (400 ms), the sound a
scenario in the scene tool waits for.
picture.png (in calmeth/ and scenario/): 4 x 2 RGBA, black with the pixel (1, 0) red
(FF0000, opaque) and the pixel (2, 1) blue (0000FF, opaque).
"""
import os
import struct
import sys
import wave
import zlib

BEEP_FRAMES = 2000
LONG_BEEP_FRAMES = 3200
BEEP_RATE = 8000


def beep_frames(count=BEEP_FRAMES):
    out = bytearray()
    for i in range(count):
        out += struct.pack('<h', 8000 if (i // 8) % 2 == 0 else -8000)
    return bytes(out)


def png(width, height, pixels):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    rows = b''.join(b'\0' + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    header = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')


def picture():
    pixels = [0, 0, 0, 255] * 8
    pixels[4:8] = [255, 0, 0, 255]
    pixels[(4 + 2) * 4:(4 + 2) * 4 + 4] = [0, 0, 255, 255]
    return png(4, 2, pixels)


def write_beep(path, count):
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(BEEP_RATE)
        w.writeframes(beep_frames(count))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'tests', 'fixtures', 'tools')
    for folder in ('calmeth', 'scenario', 'sorvath'):
        target = os.path.join(root, folder)
        os.makedirs(target, exist_ok=True)
        write_beep(os.path.join(target, 'beep.wav'), BEEP_FRAMES)
        if folder != 'sorvath':
            with open(os.path.join(target, 'picture.png'), 'wb') as f:
                f.write(picture())
    write_beep(os.path.join(root, 'scene', 'long_beep.wav'), LONG_BEEP_FRAMES)


if __name__ == '__main__':
    main()
