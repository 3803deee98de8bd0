#!/usr/bin/python3
"""Remakes the GLB fixtures of the glTF importer tests (python3 standard library only):
    python3 tools/make_gltf_fixtures.py
The fixtures are checked in; the build does not run this."""
import json
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "gltf")


def glb(document, binary=b""):
    text = json.dumps(document, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    binary += b"\0" * (-len(binary) % 4)
    body = struct.pack("<I4s", len(text), b"JSON") + text
    if binary:
        body += struct.pack("<I4s", len(binary), b"BIN\0") + binary
    return struct.pack("<4sII", b"glTF", 2, 12 + len(body)) + body


def png(width, height, rows=None):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows) if rows else b""
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def floats(*values):
    return struct.pack("<%df" % len(values), *values)


def accessors():
    """One buffer holding every accessor form the reader tests look at."""
    parts = [
        floats(2, 4, 6, 2, 2, 4, 6, 0),                       # 0: VEC4 x2
        floats(1, 2, 3, 99, 4, 5, 6, 99),                     # 1: VEC3 in a 16-byte stride
        floats(0.5, 0.25, 1, 2),                              # 2: VEC2 x2
        struct.pack("<5H", 1, 2, 3, 4, 5) + b"\0\0",          # 3: UNSIGNED_SHORT x5
        floats(*range(32)),                                   # 4: MAT4 x2
        struct.pack("<2d", 1.5, -2.25),                       # 5: DOUBLE x2
    ]
    views, binary = [], b""
    for i, part in enumerate(parts):
        view = {"buffer": 0, "byteOffset": len(binary), "byteLength": len(part)}
        if i == 1:
            view["byteStride"] = 16
        views.append(view)
        binary += part
    acc = [
        {"bufferView": 0, "componentType": 5126, "count": 2, "type": "VEC4"},
        {"bufferView": 1, "componentType": 5126, "count": 2, "type": "VEC3"},
        {"bufferView": 2, "componentType": 5126, "count": 2, "type": "VEC2"},
        {"bufferView": 3, "componentType": 5123, "count": 5, "type": "SCALAR"},
        {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"},
        {"bufferView": 5, "componentType": 5130, "count": 2, "type": "SCALAR"},
        # 6: more elements than the buffer holds
        {"bufferView": 0, "componentType": 5126, "count": 1000, "type": "VEC4"},
        # 7: an offset that leaves the last element hanging past the end
        {"bufferView": 5, "byteOffset": 12, "componentType": 5126, "count": 2, "type": "VEC3"},
        # 8: no buffer view
        {"componentType": 5126, "count": 3, "type": "VEC3"},
    ]
    document = {
        "asset": {"version": "2.0"},
        "buffers": [{"byteLength": len(binary)}],
        "bufferViews": views,
        "accessors": acc,
        "extensions": {"RX_test": {"radius": 3, "real": 2.5, "name": "x"}},
        "extensionsUsed": ["RX_test"],
    }
    return glb(document, binary)


def with_image(picture):
    binary = picture
    document = {
        "asset": {"version": "2.0"},
        "buffers": [{"byteLength": len(binary)}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": len(binary)}],
        "images": [{"bufferView": 0, "mimeType": "image/png"}],
    }
    return glb(document, binary)


def deep(levels):
    value = 0
    for _ in range(levels):
        value = [value]
    return glb({"asset": {"version": "2.0"}, "extras": value})


class Buffer:
    """Accessors packed one after another into the BIN chunk."""

    def __init__(self):
        self.binary, self.views, self.accessors = b"", [], []

    def add(self, kind, values, component=5126, count=None):
        fmt = {5126: "f", 5123: "H", 5121: "B"}[component]
        data = struct.pack("<%d%s" % (len(values), fmt), *values)
        data += b"\0" * (-len(data) % 4)
        self.views.append({"buffer": 0, "byteOffset": len(self.binary), "byteLength": max(len(data), 4)})
        self.binary += data if data else b"\0" * 4
        size = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}[kind]
        self.accessors.append({"bufferView": len(self.views) - 1, "componentType": component,
                               "count": len(values) // size if count is None else count, "type": kind})
        return len(self.accessors) - 1

    def document(self, **members):
        document = {"asset": {"version": "2.0"}}
        if self.binary:
            document.update(buffers=[{"byteLength": len(self.binary)}], bufferViews=self.views,
                            accessors=self.accessors)
        document.update(members)
        return glb(document, self.binary)


def node_tree():
    """Names, matrices and handles of the node walk; scene 1 is never imported."""
    skin = Buffer()
    return skin.document(
        scenes=[{"nodes": [0, 4, 6]}, {"nodes": [5]}],
        nodes=[
            {"name": "Arm", "translation": [1, 2, 3], "children": [1, 2, 3]},
            {"translation": [0, 3, 0]},
            # 15 numbers: the matrix is ignored for translation, rotation and scale.
            {"matrix": [2] * 15, "translation": [0, 0, 1]},
            {"rotation": [0, 0, 0, 2]},
            {"name": "Body", "skin": 0},
            {"name": "Other"},
            {"name": "Hub", "children": [7, 8]},
            {"name": "Up", "translation": [0, -2, 0]},
            {"name": "Upper", "translation": [0, -4, 0], "children": [9]},
            {"name": "Tip", "translation": [0, -1, 0]},
        ],
        skins=[{"name": "Skin", "joints": [0]}],
    )


def node_cycle():
    return glb({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}],
                "nodes": [{"name": "A", "children": [1]}, {"name": "B", "children": [0, 1, 7]}]})


def node_diamond(levels):
    """Every level's two nodes both parent the next level's two."""
    nodes = []
    for i in range(levels):
        children = [2 * i + 2, 2 * i + 3] if i + 1 < levels else []
        nodes += [{"name": "a%d" % i, "children": children}, {"name": "b%d" % i, "children": children}]
    return glb({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0, 1]}], "nodes": nodes})


def node_chain(length):
    nodes = [{"children": [i + 1]} for i in range(length - 1)] + [{}]
    return glb({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}], "nodes": nodes})


def vrm_extension(key="VRM", value=None):
    """Spring bone groups and collider groups over a small skeleton (no meshes)."""
    if value is None:
        value = {
            "blendShapeMaster": {"blendShapeGroups": [
                {"name": "NoBinds"},
                # The parser keeps no empty array, so each list holds one element (passed over).
                {"binds": [7]},
                {"presetName": "Joy", "name": "Wink", "binds": [7]},
                {"presetName": 3, "name": "Wink", "binds": [7]},
                {"presetName": "Joy", "binds": [{"mesh": 0, "index": 0, "weight": 100}]},
            ]},
            "secondaryAnimation": {
                "boneGroups": [
                    {"colliderGroups": [0, 3, 16, -1, "x"], "bones": [1, 99, "y"]},
                    {"stiffiness": 0.8, "hitRadius": 0.05, "bones": [3]},
                ],
                "colliderGroups": [
                    {"node": 0, "colliders": [{"offset": {"x": 0, "y": 0.1, "z": 0.02}, "radius": 0.5}, {"radius": 0}]},
                    7,
                    {"node": 99, "colliders": [{"radius": 1}, "bad", {"offset": {"x": 2}}, {"radius": 3}]},
                ],
            },
        }
    return glb({
        "asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "Hips", "children": [1, 3]}, {"name": "Hair", "children": [2]}, {"name": "HairTip"},
                  {"name": "Tail"}],
        "extensionsUsed": [key], "extensions": {key: value},
    })


def animated():
    """Bone animations: interpolations, overlapping channels, reports and the limits."""
    b = Buffer()
    t01 = b.add("SCALAR", [0, 1])
    rot = b.add("VEC4", [0, 0, 0, 1, 0, 0.7071, 0, 0.7071])
    t_step = b.add("SCALAR", [0, 0.25, 0.5])
    step_values = b.add("VEC3", [0, 1, 0, 0, 2, 0, 0, 3, 0])
    t_short = b.add("SCALAR", [0, 0.01])
    two_vec3 = b.add("VEC3", [0, 1, 0, 0, 5, 0])
    t_late = b.add("SCALAR", [0.5, 1.0])
    late_values = b.add("VEC3", [4, 0, 0, 6, 0, 0])
    t_nan = b.add("SCALAR", [0, float("nan")])
    t_huge = b.add("SCALAR", [0, 1e9])
    t_none = b.add("SCALAR", [], count=0)
    cubic = b.add("VEC3", [9, 9, 9, 0, 1, 0, 9, 9, 9, 9, 9, 9, 0, 5, 0, 9, 9, 9])
    t_back = b.add("SCALAR", [0.5, 0.25])

    def sampler(i, o, mode=None):
        s = {"input": i, "output": o}
        if mode is not None:
            s["interpolation"] = mode
        return s

    def channel(s, node, path):
        return {"sampler": s, "target": {"node": node, "path": path}}

    return b.document(
        scenes=[{"nodes": [0]}],
        nodes=[{"name": "Root", "children": [1, 2]}, {"name": "Arm", "translation": [0, 1, 0]},
               {"name": "Leg", "translation": [0, 1, 0]}],
        animations=[
            {"name": "Walk",
             "samplers": [sampler(t01, rot), sampler(t_step, step_values, "STEP")],
             "channels": [channel(0, 1, "rotation"), channel(1, 1, "translation")]},
            {"name": "Walk", "samplers": [sampler(t_short, two_vec3)], "channels": [channel(0, 1, "translation")]},
            {"name": "Late", "samplers": [sampler(t_late, late_values)], "channels": [channel(0, 2, "translation")]},
            {"name": "Curve",
             "samplers": [sampler(t01, cubic, "CUBICSPLINE"), sampler(t01, two_vec3, "CATMULLROMSPLINE"),
                          sampler(t01, two_vec3, "HERMITE")],
             "channels": [channel(0, 1, "translation"), channel(1, 2, "translation"), channel(2, 2, "scale")]},
            {"name": "Broken",
             "samplers": [sampler(t01, two_vec3), sampler(t_nan, two_vec3), sampler(t_step, two_vec3), sampler(t_none, two_vec3),
                          sampler(t01, 99), sampler(t_back, two_vec3)],
             "channels": [channel(-1, 1, "rotation"), channel(9, 1, "rotation"), channel(0, 99, "translation"),
                          channel(0, 1, "pointer"), channel(1, 1, "translation"), channel(2, 1, "scale"),
                          channel(3, 1, "translation"), channel(4, 1, "translation"), channel(5, 1, "translation"),
                          channel(0, 0, "weights")]},
            {"name": "Endless", "samplers": [sampler(t_huge, two_vec3)], "channels": [channel(0, 1, "translation")]},
        ],
    )


def node_fixtures():
    return {
        "nodes.glb": node_tree(),
        "node_cycle.glb": node_cycle(),
        "node_diamond_30.glb": node_diamond(30),
        "node_chain_300.glb": node_chain(300),
        "vrm_springs.glb": vrm_extension(),
        "vrm_lower_case.glb": vrm_extension("vrm"),
        "vrm_not_object.glb": vrm_extension("VRM", [1, 2]),
        "animated.glb": animated(),
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "accessors.glb": accessors(),
        "image_2x1.glb": with_image(png(2, 1, [bytes([255, 0, 0, 255, 0, 255, 0, 128])])),
        "image_huge.glb": with_image(png(65535, 65535)),
        "image_wide.glb": with_image(png(16385, 1, [bytes(16385 * 4)])),
        "image_many_pixels.glb": with_image(png(8192, 8193)),
        "deep_300.glb": deep(300),
        "deep_200.glb": deep(200),
        "view_past_buffer.glb": glb({
            "asset": {"version": "2.0"},
            "buffers": [{"byteLength": 8}],
            "bufferViews": [{"buffer": 0, "byteOffset": 4, "byteLength": 8}],
        }, b"\0" * 8),
        "view_no_buffer.glb": glb({
            "asset": {"version": "2.0"},
            "bufferViews": [{"buffer": 3, "byteLength": 4}],
        }),
        "short_19.glb": glb({"asset": {"version": "2.0"}})[:19],
        "bad_magic.glb": b"glTX" + glb({"asset": {"version": "2.0"}})[4:],
        "text.gltf": json.dumps({"asset": {"version": "2.0"}}).encode(),
    }
    files.update(node_fixtures())
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
