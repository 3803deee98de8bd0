#!/usr/bin/env python3
"""Writes the sample game's assets into tests/fixtures/games/sample/assets/ (standard library only):

  background.png  1280 x 720, a sky gradient with a sun, hills and a path (opaque)
  character.png   400 x 600, a figure whose edges fade out over a few pixels (alpha)
  frame.png       1200 x 220, the message window's frame, alpha 192 throughout
  chime.wav       0.6 s of 523.25 Hz and 659.25 Hz fading out, 44.1 kHz 16-bit stereo

The output is the same on every run; the sample's build packs the files into script.kva, and
its tests read the same files to know what the screen must show.

usage: make_sample_assets.py [OUT_DIR]
"""
import math
import os
import struct
import sys
import wave
import zlib


def write_png(path, width, height, rows):
    """rows: one bytes object of width * 4 RGBA bytes per row."""
    raw = bytearray()
    for row in rows:
        # Filter 1 (Sub): gradients and flat areas become runs of small differences.
        raw.append(1)
        previous = [0, 0, 0, 0]
        for x in range(0, width * 4, 4):
            for c in range(4):
                raw.append((row[x + c] - previous[c]) & 0xFF)
            previous = row[x:x + 4]
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def clamp(v):
    return max(0, min(255, int(round(v))))


def background():
    w, h = 1280, 720
    rows = []
    for y in range(h):
        t = y / (h - 1)
        sky = (clamp(40 + 120 * t), clamp(90 + 110 * t), clamp(200 - 40 * t))
        row = bytearray()
        for x in range(w):
            r, g, b = sky
            if (x - 1040) ** 2 + (y - 150) ** 2 <= 80 ** 2:  # sun
                r, g, b = 250, 220, 110
            hill = 520 + 60 * math.sin(x / 170.0)
            if y >= hill:  # hills, darker further down
                d = (y - hill) / 200.0
                r, g, b = clamp(60 - 30 * d), clamp(150 - 50 * d), clamp(70 - 20 * d)
            if 600 <= y and abs(x - 640) <= (y - 600) * 1.5 + 20:  # a path towards the viewer
                r, g, b = 190, 170, 120
            row += bytes((r, g, b, 255))
        rows.append(row)
    return w, h, rows


def character():
    """A head and a body; alpha falls from 255 to 0 over the outer 6 pixels of the shape."""
    w, h = 400, 600
    soft = 6.0
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            # Signed distance (pixels, negative inside) to the head circle and the body ellipse.
            head = math.hypot(x - 200, y - 130) - 90
            dx, dy = (x - 200) / 150.0, (y - 420) / 170.0
            body = (math.hypot(dx, dy) - 1.0) * 150.0
            d = min(head, body)
            alpha = clamp(255 * min(1.0, max(0.0, -d / soft)))
            if head < body:
                colour = (240, 200, 170)  # face
            else:
                colour = (clamp(200 - y / 6), 60, 90)  # clothes, darker downwards
            row += bytes(colour + (alpha,)) if alpha else bytes(4)
        rows.append(row)
    return w, h, rows


def frame():
    """Dark blue with a lighter band along the edges, alpha 192 everywhere."""
    w, h = 1200, 220
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            edge = min(x, y, w - 1 - x, h - 1 - y)
            colour = (150, 170, 220) if edge < 4 else (20, 30, 70)
            row += bytes(colour + (192,))
        rows.append(row)
    return w, h, rows


def chime(path):
    rate, seconds = 44100, 0.6
    n = int(rate * seconds)
    frames = bytearray()
    for i in range(n):
        t = i / rate
        attack = min(1.0, t / 0.005)  # no click at the start
        envelope = attack * math.exp(-t * 5.0) * (1.0 - t / seconds)  # fades to 0 at the end
        s = 0.5 * envelope * (math.sin(2 * math.pi * 523.25 * t) + math.sin(2 * math.pi * 659.25 * t)) / 2 * 1.6
        v = max(-32767, min(32767, int(round(s * 32767))))
        frames += struct.pack("<hh", v, v)
    with wave.open(path, "wb") as f:
        f.setnchannels(2)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(bytes(frames))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "fixtures", "games", "sample", "assets")
    os.makedirs(out, exist_ok=True)
    for name, make in (("background.png", background), ("character.png", character), ("frame.png", frame)):
        w, h, rows = make()
        write_png(os.path.join(out, name), w, h, rows)
    chime(os.path.join(out, "chime.wav"))


if __name__ == "__main__":
    main()
