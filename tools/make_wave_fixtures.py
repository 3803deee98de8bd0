#!/usr/bin/env python3
"""Writes the WAV fixtures of the audio tests with Python's own wave module, so that the
engine's wave reader is checked against an independent writer.

stereo16.wav: 16-bit stereo at 22,050 Hz, 5,000 sample frames; left channel (i * 7) % 65536
- 32768, right channel 1000 - (i * 3) % 2000 (as signed 16-bit values).
"""
import os
import struct
import sys
import wave


def stereo16_frames(count):
    out = bytearray()
    for i in range(count):
        left = (i * 7) % 65536 - 32768
        right = 1000 - (i * 3) % 2000
        out += struct.pack('<hh', left, right)
    return bytes(out)


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), '..', 'tests', 'fixtures', 'audio')
    os.makedirs(target, exist_ok=True)
    with wave.open(os.path.join(target, 'stereo16.wav'), 'wb') as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(22050)
        w.writeframes(stereo16_frames(5000))


if __name__ == '__main__':
    main()
