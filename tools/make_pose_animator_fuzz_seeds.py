#!/usr/bin/env python3
"""Writes the seed corpus of the pose animator fuzz target (pose_animator) with the standard
library only: animator records as the animator writes them, alone and in chains, with and
without a pose id. Files are named gen_*, so inputs kept from fuzz runs stay.

  tools/make_pose_animator_fuzz_seeds.py [CORPUS_ROOT]   (default tests/fuzz/corpus)
"""
import os
import struct
import sys


def record(pose_id=None, priority=0, flags=0, weight=1.0, play=0, speed=1.0, time=0.0, end=0.0,
           loop_start=0.0, loop_end=0.0, has_next=False):
    out = struct.pack("<iId", priority, flags, weight)
    if pose_id is None:
        out += struct.pack("<I", 0xFFFFFFFF)
    else:
        out += struct.pack("<I", len(pose_id)) + pose_id.encode("utf-16-le")
    out += struct.pack("<I", play) + struct.pack("<5d", speed, time, end, loop_start, loop_end)
    return out + struct.pack("<I", 1 if has_next else 0)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "fuzz", "corpus")
    folder = os.path.join(root, "pose_animator")
    os.makedirs(folder, exist_ok=True)
    seeds = {
        "none": record(),
        "walk_playing": record("walk", play=1, end=1.0),
        "walk_looping": record("walk", play=3, speed=2.0, loop_start=0.25, loop_end=0.75),
        "unknown_id": record("run", priority=-3, flags=1, weight=0.5),
        "chain_of_three": record("walk", play=1, end=0.5, has_next=True)
        + record("run", priority=4, has_next=True) + record(None, priority=9, play=1, end=2.0),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, "gen_" + name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
