#!/usr/bin/env python3
"""Writes the seed corpus of the binary pose file fuzz target (pose_file) with the standard
library only: an empty pose, joints with every track, a short and a long joint block,
morphings sharing a target mesh, mesh and material selectors. Files are named gen_*, so inputs
kept from fuzz runs stay.

  tools/make_pose_fuzz_seeds.py [CORPUS_ROOT]   (default tests/fuzz/corpus)
"""
import os
import struct
import sys


def chunk(tag, payload):
    assert len(tag) == 8
    return tag.encode("ascii") + struct.pack("<Q", len(payload)) + payload


def header(file_id=0x03001300):
    text = b"RuxalTez4 pose binary file"
    return b"Ruxal\x1a\x00\x00" + struct.pack("<II", file_id, 0) + text + b"\x00" * (48 - len(text))


def strings(texts):
    return chunk("strings ", b"".join(t.encode("utf-16-le") + b"\x00\x00" for t in texts))


def track(tag, fmt, keys):
    return chunk(tag, struct.pack("<II", 0, len(keys)) + b"".join(struct.pack(fmt, *k) for k in keys))


def joint(index, flags, offset, tracks=b"", block_length=192):
    head = struct.pack("<II", index, flags) + struct.pack("<9d", 1, 0, 0, 0, 1, 0, 0, 0, 1)
    block = struct.pack("<4d3d3d3dd", 1, 0, 0, 0, 1, 1, 1, *offset, 0, 0, 0, 0)
    if flags & 0x8000:
        block += struct.pack("<dI16f", 1.0, 0, *[1 if i % 5 == 0 else 0 for i in range(16)])
        block += bytes([flags & 1, 0, 0, 0])
        block = block.ljust(block_length, b"\x00")[:block_length]
        head += struct.pack("<I", block_length)
    else:
        block = block[:112]
    return chunk("joint   ", head + block + tracks)


def records(pose=b"", morphing=b"", mesh_sel=b"", material=b"", meta=(0, 1000, 30 << 16)):
    return (chunk("metainfo", struct.pack("<3I", *meta)) + chunk("pose    ", pose or strings([]))
            + chunk("morphing", morphing or strings([])) + chunk("mesh_sel", mesh_sel or strings([]))
            + chunk("material", material or strings([])))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "fuzz", "corpus")
    folder = os.path.join(root, "pose_file")
    os.makedirs(folder, exist_ok=True)

    def write(name, data):
        with open(os.path.join(folder, "gen_" + name), "wb") as f:
            f.write(data)

    write("empty", header() + records(meta=(0, 0, 0)))
    tracks = (track("animat44", "<16f", [[1 if i % 5 == 0 else 0 for i in range(16)]] * 2)
              + track("anirotqt", "<4d", [(1, 0, 0, 0), (0, 0, 0, 1), (0, 1, 0, 0)])
              + track("anitvec3", "<3d", [(0, 1, 2)]) + track("anizoom3", "<3d", [(1, 1, 1), (2, 2, 2)])
              + track("aniphybl", "<f", [(0.5,), (1.0,)]))
    pose = strings(["arm", "hip"]) + joint(0, 0x8000, (1, 2, 3), tracks) + joint(1, 0x8001, (0, 0, 0))
    write("joints", header() + records(pose=pose))
    old = strings(["a", "b"]) + joint(0, 0, (5, 0, 0)) + joint(1, 0x8000, (3, 0, 0), block_length=200)
    write("joint_blocks", header() + records(pose=old))
    # Entries in the order the engine's writer uses (sorted by name), so the engine writes
    # these files back byte for byte.
    morph = strings(["blink", "eyes", "teeth", "smile", "face"])
    morph += chunk("target  ", struct.pack("<4I", 0, 1, 1, 0) + chunk("trgtmesh", struct.pack("<2I", 1, 2))
                   + chunk("animesh ", struct.pack("<IIf", 0, 1, 0.75)))
    morph += chunk("target  ", struct.pack("<4I", 3, 4, 0, 0)
                   + chunk("trgtmesh", struct.pack("<3I", 2, 4, 2))
                   + chunk("animesh ", struct.pack("<II4f", 0, 2, 0, 0.5, 1, 0.25)))
    write("morphings", header() + records(morphing=morph))
    mesh = strings(["coat", "hat"]) + chunk("mesh_swt", struct.pack("<4I", 0, 1, 0, 0))
    mesh += chunk("mesh_swt", struct.pack("<4I", 1, 0x81, 3, 0) + bytes([0, 1, 1]))
    material = strings(["body", "red", "blue"])
    material += chunk("mtrl_swt", struct.pack("<5I", 0x80, 0, 3, 3, 0) + struct.pack("<3I", 1, 2, 0)
                      + struct.pack("<3I", 2, 0, 1))
    write("selectors", header() + records(mesh_sel=mesh, material=material))
    write("cut_counts", header() + records(pose=strings(["c"]) + joint(0, 0, (0, 0, 0), chunk(
        "anirotqt", struct.pack("<II", 0, 0xFFFFFFFF) + b"\x00" * 40))))


if __name__ == "__main__":
    main()
