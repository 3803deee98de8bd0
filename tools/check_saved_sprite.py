#!/usr/bin/env python3
"""Reads saved Sprite records (the goldens of the saved-sprite tests) field by field, the way
the format's tables lay them out, independently of the engine's reader, and checks the values
the goldens were made with.

usage: check_saved_sprite.py FIXTURE_DIR   (exit 0 when both goldens read as expected)
"""
import os
import struct
import sys


class Record:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.at + size > len(self.data):
            raise ValueError("record cut at %d" % self.at)
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += size
        return values if len(values) > 1 else values[0]

    def text(self):
        count = self.take("I")
        units = self.data[self.at:self.at + 2 * count]
        self.at += 2 * count
        return units.decode("utf-16-le")

    def reference(self):
        # member offset, member count, function offset, storage class, path, held object.
        head = self.take("iiii")
        path = [self.take("i") for _ in range(self.take("I"))]
        kind = self.take("B")
        if kind != 0xFF:
            raise ValueError("held object in a sprite reference at %d" % self.at)
        return head, path

    def curve(self, dimension, wide):
        count = self.take("I")
        return [self.take("d" if wide else "f") for _ in range(count * dimension)]


def read_sprite(data):
    r = Record(data)
    s = {}
    s["marker"] = r.take("I")
    s["parent"] = r.reference()
    s["format"], s["width"], s["height"], s["zbuffer"] = r.take("IIII")
    s["page"] = r.text()
    s["manager"] = r.reference()
    s["resource"] = r.take("B3xiIiIiIff")
    s["resource_name"] = r.text()
    s["attachment"] = r.reference()
    s["hash"] = r.take("B"), r.take("I")  # no template, no entries
    s["tone"] = r.reference()
    s["reserved12"] = r.take("I")
    s["callbacks"] = [r.reference() for _ in range(4)]
    (s["attributes"], s["state"], s["fill_on"], s["fill"], s["dynamic"], s["priority"],
     s["visible"], s["nFlags"]) = r.take("IIIIIiII")
    s["dst"] = r.take("ii")
    s["center"] = r.take("ii")
    s["units"] = r.take("ffff")
    s["dim"], s["light"], s["transparency"] = r.take("III")
    s["z"], s["color"], s["zscale"] = r.take("fIf")
    s["alpha_degree"], s["blend_degree"] = r.take("II")
    s["projection"] = r.take("fff")
    s["reserved28"] = r.take("II")
    s["id"] = r.text()
    s["camera_on"] = r.take("I")
    s["camera"] = r.take("ffffff")
    s["roll"] = r.take("d")
    s["reserved39"] = r.take("I")
    s["frame"] = r.take("i")
    s["rect"] = r.take("iiii")
    s["image_source"] = r.reference()
    s["alpha_source"] = r.reference()
    s["animator"] = r.take("IIIII")
    s["elapsed"] = r.take("I")
    s["transparency_flag"] = r.take("I")
    s["transparency_curve"] = r.curve(1, True)
    s["fades"] = r.take("I")
    s["motion_flag"] = r.take("I")
    s["position_curve"] = r.curve(3, False)
    s["angle_curve"] = r.curve(1, True)
    s["zoom_curve"] = r.curve(2, False)
    s["camera_flag"] = r.take("I")
    s["camera_position_curve"] = r.curve(3, False)
    s["camera_target_curve"] = r.curve(3, False)
    s["roll_curve"] = r.curve(1, True)
    s["loop_mode"], s["duration"] = r.take("II")
    s["segments"] = [r.take("I") for _ in range(r.take("I"))]
    s["reserved_end"] = r.take("I")
    if r.at != len(data):
        raise ValueError("%d bytes after the record" % (len(data) - r.at))
    return s


def expect(record, name, key, value):
    if record[key] != value:
        raise ValueError("%s: %s is %r, expected %r" % (name, key, record[key], value))


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "saved_sprite_plain.bin"), "rb") as f:
        plain = read_sprite(f.read())
    checks = {
        "marker": 1, "format": 0xFFFFFFFF, "width": 0, "height": 0, "zbuffer": 0, "page": "",
        "reserved12": 0, "attributes": 4, "state": 7, "dst": (0, 0), "units": (1.0, 1.0, 0.0, 90.0),
        "transparency": 0, "alpha_degree": 256, "blend_degree": 0, "projection": (0.0, 0.0, 1024.0),
        "reserved28": (0, 0), "camera_on": 0, "frame": -1, "rect": (0, 0, -1, -1),
        "animator": (0, 0, 0, 0, 0), "elapsed": 0, "transparency_flag": 0, "fades": 0, "motion_flag": 0,
        "position_curve": [], "duration": 0, "segments": [], "reserved_end": 0,
    }
    for key, value in checks.items():
        expect(plain, "plain", key, value)

    with open(os.path.join(folder, "saved_sprite_animated.bin"), "rb") as f:
        animated = read_sprite(f.read())
    checks = {
        "format": 0x04000001, "width": 16, "height": 8,
        # Three loops of a 100 ms period begun, one ran by the 100 ms tick; one frame in use.
        "animator": (2, 0, 0, 0, 100),
        "elapsed": 100, "motion_flag": 1, "duration": 400, "loop_mode": 0,
        "position_curve": [0.0, 0.0, 0.0, 10.0, 5.0, 0.0, 20.0, 10.0, 0.0, 30.0, 15.0, 0.0],
        # A quarter of the way along the straight curve.
        "dst": (8, 4),
        "frame": -1,
    }
    for key, value in checks.items():
        expect(animated, "animated", key, value)
    print("saved sprite goldens: both records read as their tables say")
    return 0


if __name__ == "__main__":
    sys.exit(main())
