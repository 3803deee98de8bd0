#!/usr/bin/env python3
"""Writes the seeds of the canvas audio feeding fuzz target: a header (format, length, pitch,
pan, volume, output limit), a program of track calls with their positions, and PCM bytes. The
seeds play in step, jump forwards and back, resample at half and double pitch, run past the
end, feed an output that takes a few bytes a write, and start a stream that refuses seeks.

    tools/make_canvas_audio_fuzz_seeds.py   writes tests/fuzz/corpus/canvas_audio_feed/
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
OUT = os.path.join(ROOT, 'tests', 'fuzz', 'corpus', 'canvas_audio_feed')

START, PROGRESS, FEED, PAUSE, RESUME, STOP, PITCH = 0, 1, 3, 4, 5, 6, 7


def seed(channels, frequency, bits, frames, steps, pitch=1.0, pan=0.0, volume=1.0, seekable=True, limit=None,
         pcm=b'\x01\x80\x7f\x00'):
    # The target reads channels - 1, frequency - 1000 and bits / 8 - 1 in its usual shape.
    shape = (0 if seekable else 0x04) | (0x02 if limit is not None else 0)
    out = bytes([shape, channels - 1]) + struct.pack('<I', frequency - 1000) + bytes([bits // 8 - 1])
    out += struct.pack('<I', frames)
    if limit is not None:
        out += bytes([limit])
    out += struct.pack('<ddd', pitch, pan, volume)
    out += bytes([len(steps)])
    for op, at in steps:
        out += bytes([op]) + struct.pack('<d', at)
    return out + pcm


SEEDS = {
    'in_step': seed(2, 8000, 16, 40000, [(START, 0), (PROGRESS, 0.1), (PROGRESS, 0.2), (PROGRESS, 0.3)]),
    'jumps': seed(2, 8000, 16, 400000, [(START, 0), (PROGRESS, 10), (PROGRESS, 2), (PROGRESS, -5),
                                         (PROGRESS, float('nan')), (PROGRESS, 1e300)]),
    'half_pitch': seed(2, 11025, 16, 30000, [(START, 0.5), (PROGRESS, 0.6), (PITCH, 2), (PROGRESS, 0.7)], pitch=0.5),
    'past_end': seed(1, 4000, 8, 100, [(START, 0), (PROGRESS, 0.5), (FEED, 3), (PROGRESS, 4)]),
    'slow_output': seed(2, 8000, 16, 8000, [(START, 0), (FEED, 0.5), (FEED, 0.9), (PAUSE, 0), (RESUME, 0),
                                            (PROGRESS, 0.95)], limit=3),
    'no_seeks': seed(2, 8000, 24, 8000, [(START, 1), (PROGRESS, 5), (STOP, 0), (START, 0.2)], seekable=False,
                     pan=-1, volume=0.5),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, 'gen_' + name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
