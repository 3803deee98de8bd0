#!/usr/bin/env python3
"""Writes the seed corpus of the pose library fuzz target (pose_library) with the standard
library only: binary library files (first byte 0) of the pose records that
make_pose_fuzz_seeds.py writes, and XML libraries (first byte 1) of the poses that
make_pose_xml_fuzz_seeds.py writes. Files are named gen_*, so inputs kept from fuzz runs stay.

  tools/make_pose_library_fuzz_seeds.py [CORPUS_ROOT]   (default tests/fuzz/corpus)
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_pose_fuzz_seeds as binary  # noqa: E402
import make_pose_xml_fuzz_seeds as xml  # noqa: E402


def library_header():
    text = b"RuxalTez4 pose library file"
    return b"Ruxal\x1a\x00\x00" + struct.pack("<II", 0x3001400, 0) + text + b"\x00" * (48 - len(text))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "fuzz", "corpus")
    folder = os.path.join(root, "pose_library")
    os.makedirs(folder, exist_ok=True)

    def write(name, data):
        with open(os.path.join(folder, "gen_" + name), "wb") as f:
            f.write(data)

    pose = binary.strings(["arm"]) + binary.joint(0, 0x8000, (1, 2, 3), binary.track("anirotqt", "<4d", [(1, 0, 0, 0)]))
    records = [binary.records(), binary.records(pose=pose)]
    body = binary.strings(["idle", "walk"]) + b"".join(binary.chunk("pose    ", r) for r in records)
    write("binary", b"\x00" + library_header() + body)
    surplus = binary.strings(["only"]) + b"".join(binary.chunk("pose    ", r) for r in records)
    write("binary_surplus", b"\x00" + library_header() + surplus)
    poses = "".join('<pose id="%s">%s</pose>' % (name, text[len("<pose>"):-len("</pose>")])
                    for name, text in xml.SEEDS.items())
    write("xml", b"\x01" + ("<library>%s<pose/><other id=\"x\"/></library>" % poses).encode("utf-8"))


if __name__ == "__main__":
    main()
