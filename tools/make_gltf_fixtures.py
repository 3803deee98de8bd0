#!/usr/bin/python3
"""Remakes the GLB fixtures of the glTF importer tests (python3 standard library only):
    python3 tools/make_gltf_fixtures.py
The fixtures are checked in; the build does not run this. The benchmark's large file is not
checked in: its build writes it with
    python3 tools/make_gltf_fixtures.py --bench OUT.glb"""
import json
import math
import os
import struct
import sys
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


class AccessorBuffer:
    """Accessors packed one after another into the BIN chunk."""

    def __init__(self):
        self.binary, self.views, self.accessors = b"", [], []

    def add(self, kind, values, component=5126, count=None):
        fmt = {5126: "f", 5123: "H", 5121: "B"}[component]
        data = struct.pack("<%d%s" % (len(values), fmt), *values)
        data += b"\0" * (-len(data) % 4)
        self.views.append({"buffer": 0, "byteOffset": len(self.binary), "byteLength": max(len(data), 4)})
        self.binary += data if data else b"\0" * 4
        size = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT3": 9, "MAT4": 16}[kind]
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
    skin = AccessorBuffer()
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


def node_default_scene():
    """The file names its second scene as the one to show: only its node is imported."""
    return glb({"asset": {"version": "2.0"}, "scene": 1, "scenes": [{"nodes": [0]}, {"nodes": [1]}],
                "nodes": [{"name": "First"}, {"name": "Second"}]})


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
                    {"colliderGroups": [0, 3, 17, -1, "x"], "bones": [1, 99, "y"]},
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


def vrm_blend_shapes():
    """Blend shape groups binding the morph targets of a two-primitive mesh."""
    buf = AccessorBuffer()
    quad = buf.add("VEC3", [0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0])
    idx = buf.add("SCALAR", [0, 1, 2, 2, 1, 3], component=5123)
    up = buf.add("VEC3", [0, 0, 1] * 4)
    side = buf.add("VEC3", [1, 0, 0] * 4)
    prim = {"attributes": {"POSITION": quad}, "indices": idx, "material": 0,
            "targets": [{"POSITION": up}, {"POSITION": side}]}
    return buf.document(
        scenes=[{"nodes": [0]}],
        nodes=[{"name": "Head", "mesh": 0}],
        meshes=[{"name": "Face", "primitives": [prim, dict(prim)]}],
        materials=[{"name": "Skin"}],
        extensionsUsed=["VRM"],
        extensions={"VRM": {"blendShapeMaster": {"blendShapeGroups": [
            # Two binds on each mesh group; a mesh and a target that do not exist are passed over.
            {"name": "joy", "binds": [{"mesh": 0, "index": 1, "weight": 50}, {"mesh": 0, "index": 0, "weight": 25},
                                      {"mesh": 3, "index": 0, "weight": 100},
                                      {"mesh": 0, "index": 5, "weight": 100}]},
            {"presetName": "half", "binds": [{"mesh": 0, "index": 0, "weight": 50.0}]},
        ]}}},
    )


def animated():
    """Bone animations: interpolations, overlapping channels, reports and the limits."""
    b = AccessorBuffer()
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
                          sampler(t01, 99), sampler(t_back, two_vec3), sampler(t01, two_vec3, "CUBICSPLINE")],
             "channels": [channel(-1, 1, "rotation"), channel(9, 1, "rotation"), channel(0, 99, "translation"),
                          channel(0, 1, "pointer"), channel(1, 1, "translation"), channel(2, 1, "scale"),
                          channel(3, 1, "translation"), channel(4, 1, "translation"), channel(5, 1, "translation"),
                          channel(0, 0, "weights"), channel(6, 1, "translation")]},
            {"name": "Endless", "samplers": [sampler(t_huge, two_vec3)], "channels": [channel(0, 1, "translation")]},
        ],
    )


def skinned(inverse_bind="MAT4"):
    """A leg of six vertices on two joints, a morph target, a weights and a knee animation and
    a VRM blend shape on the target. inverse_bind: "MAT4", "MAT3" or None."""
    b = AccessorBuffer()
    positions = b.add("VEC3", [-0.5, 0, 0, 0.5, 0, 0, -0.5, 1, 0, 0.5, 1, 0, -0.5, 2, 0, 0.5, 2, 0])
    # The middle pair names joint 1 twice: 0.25 + 0.25.
    joints = b.add("VEC4", [0, 0, 0, 0] * 2 + [0, 1, 1, 0] * 2 + [1, 0, 0, 0] * 2, component=5123)
    weights = b.add("VEC4", [1, 0, 0, 0] * 2 + [0.5, 0.25, 0.25, 0] * 2 + [1, 0, 0, 0] * 2)
    indices = b.add("SCALAR", [0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5], component=5123)
    bend = b.add("VEC3", [0] * 12 + [1, 0, 0] * 2)
    skin = {"joints": [1, 2]}
    if inverse_bind == "MAT4":
        # The inverses of the joints' rest frames, column by column.
        skin["inverseBindMatrices"] = b.add("MAT4", [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1,
                                                     1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1])
    elif inverse_bind == "MAT3":
        skin["inverseBindMatrices"] = b.add("MAT3", [1, 0, 0, 0, 1, 0, 0, 0, 1] * 2)
    times = b.add("SCALAR", [0, 1])
    amounts = b.add("SCALAR", [0, 1])
    turns = b.add("VEC4", [0, 0, 0, 1, 0, 0, 0.7071068, 0.7071068])
    return b.document(
        scenes=[{"nodes": [0]}],
        nodes=[{"name": "Root", "children": [1, 3]}, {"name": "Hip", "translation": [0, 1, 0], "children": [2]},
               {"name": "Knee", "translation": [0, 1, 0]}, {"name": "Body", "mesh": 0, "skin": 0}],
        skins=[skin],
        materials=[{"name": "Skin"}],
        meshes=[{"name": "Leg", "primitives": [{
            "attributes": {"POSITION": positions, "JOINTS_0": joints, "WEIGHTS_0": weights},
            "indices": indices, "material": 0, "targets": [{"POSITION": bend}],
            "extras": {"targetNames": ["Bend"]}}]}],
        animations=[{"name": "Kick",
                     "samplers": [{"input": times, "output": amounts}, {"input": times, "output": turns}],
                     "channels": [{"sampler": 0, "target": {"node": 3, "path": "weights"}},
                                  {"sampler": 1, "target": {"node": 2, "path": "rotation"}}]}],
        extensionsUsed=["VRM"],
        extensions={"VRM": {"blendShapeMaster": {"blendShapeGroups": [
            {"presetName": "joy", "binds": [{"mesh": 0, "index": 0, "weight": 50}, {"mesh": 0, "index": 5, "weight": 9},
                                            {"mesh": 7, "index": 0, "weight": 9}]}]}}},
    )


def bench_model(columns=250, rows=100, bones=8, keys=30):
    """A 50,000-triangle grid skinned to a chain of bones along it, with two morph targets and
    an animation turning every bone: the benchmark's file."""
    b = AccessorBuffer()
    width, height = float(columns), float(rows)
    positions, joints, weights = [], [], []
    for y in range(rows + 1):
        for x in range(columns + 1):
            positions += [x / width * 8.0, y / height * 2.0, 0.0]
            along = x / width * (bones - 1)
            j = min(int(along), bones - 2)
            f = along - j
            joints += [j, j + 1, 0, 0]
            weights += [1.0 - f, f, 0.0, 0.0]
    indices = []
    for y in range(rows):
        for x in range(columns):
            i = y * (columns + 1) + x
            indices += [i, i + 1, i + columns + 1, i + columns + 1, i + 1, i + columns + 2]
    count = (rows + 1) * (columns + 1)
    pos = b.add("VEC3", positions)
    jnt = b.add("VEC4", joints, component=5123)
    wgt = b.add("VEC4", weights)
    data = struct.pack("<%dI" % len(indices), *indices)
    b.views.append({"buffer": 0, "byteOffset": len(b.binary), "byteLength": len(data)})
    b.binary += data
    b.accessors.append({"bufferView": len(b.views) - 1, "componentType": 5125, "count": len(indices), "type": "SCALAR"})
    idx = len(b.accessors) - 1
    lift = b.add("VEC3", [0.0, 0.0, 0.5] * count)
    wave = b.add("VEC3", [0.0, 0.25, 0.0] * count)
    chain = [{"name": "bone%d" % i, "translation": [8.0 / (bones - 1) if i else 0.0, 0.0, 0.0],
              "children": [i + 2] if i + 1 < bones else []} for i in range(bones)]
    inverse = []
    for i in range(bones):
        inverse += [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -8.0 / (bones - 1) * i, 0, 0, 1]
    ibm = b.add("MAT4", inverse)
    times = b.add("SCALAR", [k / (keys - 1) * 2.0 for k in range(keys)])
    channels, samplers = [], []
    for i in range(bones):
        turns = []
        for k in range(keys):
            a = 0.3 * math.sin(k / (keys - 1) * 2 * math.pi + i)
            turns += [0.0, 0.0, math.sin(a / 2), math.cos(a / 2)]
        samplers.append({"input": times, "output": b.add("VEC4", turns)})
        channels.append({"sampler": i, "target": {"node": i + 1, "path": "rotation"}})
    nodes = [{"name": "Grid", "mesh": 0, "skin": 0}] + chain
    return b.document(
        scenes=[{"nodes": [0, 1]}], nodes=nodes,
        skins=[{"joints": list(range(1, bones + 1)), "inverseBindMatrices": ibm}],
        materials=[{"name": "Grid"}],
        meshes=[{"name": "Grid", "primitives": [{
            "attributes": {"POSITION": pos, "JOINTS_0": jnt, "WEIGHTS_0": wgt}, "indices": idx, "material": 0,
            "targets": [{"POSITION": lift}, {"POSITION": wave}]}]}],
        animations=[{"name": "Wave", "samplers": samplers, "channels": channels}],
    )


def skinned_leg():
    """For the drawing test: an orange leg 20 wide and 40 tall facing glTF's +Z, centred on the
    origin, its upper half on the knee at the centre; "Kick" turns the knee 90 degrees about z
    in one second."""
    b = AccessorBuffer()
    positions = b.add("VEC3", [-10, -20, 0, 10, -20, 0, -10, 0, 0, 10, 0, 0, -10, 20, 0, 10, 20, 0])
    normals = b.add("VEC3", [0, 0, 1] * 6)
    joints = b.add("VEC4", [0, 0, 0, 0] * 2 + [0, 1, 0, 0] * 2 + [1, 0, 0, 0] * 2, component=5123)
    weights = b.add("VEC4", [1, 0, 0, 0] * 2 + [0.5, 0.5, 0, 0] * 2 + [1, 0, 0, 0] * 2)
    indices = b.add("SCALAR", [0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5], component=5123)
    ibm = b.add("MAT4", [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 20, 0, 1,
                         1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1])
    times = b.add("SCALAR", [0, 1])
    turns = b.add("VEC4", [0, 0, 0, 1, 0, 0, 0.7071068, 0.7071068])
    return b.document(
        scene=0, scenes=[{"nodes": [0]}],
        nodes=[{"name": "Root", "children": [1, 3]}, {"name": "Hip", "translation": [0, -20, 0], "children": [2]},
               {"name": "Knee", "translation": [0, 20, 0]}, {"name": "Leg", "mesh": 0, "skin": 0}],
        skins=[{"name": "LegSkin", "joints": [1, 2], "inverseBindMatrices": ibm}],
        materials=[{"name": "Orange", "pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 0, 1]}}],
        meshes=[{"name": "Leg", "primitives": [{
            "attributes": {"POSITION": positions, "NORMAL": normals, "JOINTS_0": joints, "WEIGHTS_0": weights},
            "indices": indices, "material": 0}]}],
        animations=[{"name": "Kick", "samplers": [{"input": times, "output": turns}],
                     "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}}]}],
    )


def two_bone_arm():
    """For the scene road: a square arm 12 thick and 60 long standing up glTF's +Y from the
    origin, textured with an 8 x 8 orange and white checker, skinned to "Shoulder" (the lower
    half) and "Elbow" (the upper half, 30 up); "Bend" turns the elbow 90 degrees about z in one
    second."""
    b = AccessorBuffer()
    h = 6
    corners = [(-h, -h), (h, -h), (h, h), (-h, h)]
    faces = [((-h, -h), (h, -h), (0, 0, -1)), ((h, -h), (h, h), (1, 0, 0)),
             ((h, h), (-h, h), (0, 0, 1)), ((-h, h), (-h, -h), (-1, 0, 0))]
    positions, normals, uvs, joints, weights, indices = [], [], [], [], [], []
    for (x0, z0), (x1, z1), n in faces:
        base = len(positions) // 3
        for ring, y in enumerate((0, 30, 60)):
            for x, z, u in ((x0, z0, 0), (x1, z1, 1)):
                positions += [x, y, z]
                normals += list(n)
                uvs += [u, y / 60.0]
                joints += [0, 1, 0, 0]
                weights += [[1, 0], [0.5, 0.5], [0, 1]][ring] + [0, 0]
        for ring in range(2):
            a = base + 2 * ring
            indices += [a, a + 1, a + 2, a + 2, a + 1, a + 3]
    # The cap on top, on the elbow.
    base = len(positions) // 3
    for x, z in corners:
        positions += [x, 60, z]
        normals += [0, 1, 0]
        uvs += [0.5, 1]
        joints += [1, 0, 0, 0]
        weights += [1, 0, 0, 0]
    indices += [base, base + 2, base + 1, base, base + 3, base + 2]
    pos = b.add("VEC3", positions)
    nrm = b.add("VEC3", normals)
    uv = b.add("VEC2", uvs)
    jnt = b.add("VEC4", joints, component=5123)
    wgt = b.add("VEC4", weights)
    idx = b.add("SCALAR", indices, component=5123)
    ibm = b.add("MAT4", [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                         1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -30, 0, 1])
    times = b.add("SCALAR", [0, 1])
    turns = b.add("VEC4", [0, 0, 0, 1, 0, 0, 0.7071068, 0.7071068])
    rows = [bytes(sum(([255, 140, 0, 255] if (x + y) % 2 else [255, 255, 255, 255] for x in range(8)), []))
            for y in range(8)]
    picture = png(8, 8, rows)
    image_view = len(b.views)
    b.views.append({"buffer": 0, "byteOffset": len(b.binary), "byteLength": len(picture)})
    b.binary += picture + b"\0" * (-len(picture) % 4)
    return b.document(
        scene=0, scenes=[{"nodes": [0]}],
        nodes=[{"name": "Root", "children": [1, 3]}, {"name": "Shoulder", "children": [2]},
               {"name": "Elbow", "translation": [0, 30, 0]}, {"name": "Arm", "mesh": 0, "skin": 0}],
        skins=[{"name": "ArmSkin", "joints": [1, 2], "inverseBindMatrices": ibm}],
        images=[{"bufferView": image_view, "mimeType": "image/png", "name": "checker"}],
        samplers=[{"magFilter": 9728, "minFilter": 9728}],
        textures=[{"source": 0, "sampler": 0}],
        materials=[{"name": "Checker", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
        meshes=[{"name": "Arm", "primitives": [{
            "attributes": {"POSITION": pos, "NORMAL": nrm, "TEXCOORD_0": uv, "JOINTS_0": jnt, "WEIGHTS_0": wgt},
            "indices": idx, "material": 0}]}],
        animations=[{"name": "Bend", "samplers": [{"input": times, "output": turns}],
                     "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}}]}],
    )


def node_fixtures():
    return {
        "nodes.glb": node_tree(),
        "node_cycle.glb": node_cycle(),
        "node_default_scene.glb": node_default_scene(),
        "node_diamond_30.glb": node_diamond(30),
        "node_chain_300.glb": node_chain(300),
        "vrm_springs.glb": vrm_extension(),
        "vrm_lower_case.glb": vrm_extension("vrm"),
        "vrm_not_object.glb": vrm_extension("VRM", [1, 2]),
        "vrm_blend_shapes.glb": vrm_blend_shapes(),
        "animated.glb": animated(),
        "skinned.glb": skinned(),
        "skinned_mat3.glb": skinned("MAT3"),
        "skinned_no_inverse.glb": skinned(None),
        "skinned_leg.glb": skinned_leg(),
    }


def grey_alpha_png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 4, 0, 0, 0)
    raw = b"".join(b"\0" + bytes(width * 2) for _ in range(height))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


class Buffer:
    """One binary chunk that views are appended to."""

    def __init__(self):
        self.binary, self.views = b"", []

    def view(self, data, stride=None):
        self.binary += b"\0" * (-len(self.binary) % 4)
        view = {"buffer": 0, "byteOffset": len(self.binary), "byteLength": len(data)}
        if stride:
            view["byteStride"] = stride
        self.views.append(view)
        self.binary += data
        return len(self.views) - 1


def materials():
    """Images, samplers, textures and materials for the material conversion."""
    buf = Buffer()
    red_half = png(2, 2, [bytes([255, 0, 0, 128, 0, 0, 255, 255])] * 2)
    images = [
        {"bufferView": buf.view(red_half), "mimeType": "image/png"},
        {"bufferView": buf.view(png(4, 2, [bytes(16)] * 2)), "mimeType": "image/png"},
        {"bufferView": buf.view(grey_alpha_png(2, 2)), "mimeType": "image/png", "name": "GreyAlpha"},
        {"bufferView": buf.view(png(1, 1, [bytes(4)])), "mimeType": "image/png"},
    ]
    samplers = [
        {"magFilter": 9728, "minFilter": 9728, "wrapS": 10497, "wrapT": 33071},
        {"magFilter": 9729, "wrapS": 10497, "wrapT": 10497},
        {"minFilter": 9987, "wrapS": 33071},
    ]
    textures = [
        {"source": 0, "sampler": 0},
        {"source": 1, "sampler": 1},
        {"source": 0},
        {"source": 1, "sampler": 2},
        {"source": 7, "name": "Lost"},
        {"source": 2},
    ]
    def tex(i):
        return {"index": i}
    mats = [
        {"name": "Skin", "pbrMetallicRoughness": {"baseColorTexture": tex(0), "baseColorFactor": [1, 0.5, 0, 0.5]}},
        {"pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 0, 0.5]}},
        {"pbrMetallicRoughness": {"baseColorFactor": [0.2, 0.4, 0.6], "metallicFactor": 0.5, "roughnessFactor": -1}},
        {"name": "Skin", "pbrMetallicRoughness": {"metallicFactor": 2, "roughnessFactor": 0.5}},
        {"emissiveTexture": tex(1), "normalTexture": tex(2), "emissiveFactor": [1, 0.5, 0]},
        {"pbrMetallicRoughness": {"baseColorTexture": tex(1)}, "emissiveTexture": tex(2), "normalTexture": tex(3)},
        {"pbrMetallicRoughness": {"baseColorTexture": tex(4), "baseColorFactor": [0.5]}},
        {"pbrMetallicRoughness": {"baseColorTexture": tex(99)}, "normalTexture": tex(-1)},
    ]
    document = {
        "asset": {"version": "2.0"},
        "buffers": [{"byteLength": len(buf.binary)}],
        "bufferViews": buf.views,
        "images": images,
        "samplers": samplers,
        "textures": textures,
        "materials": mats,
    }
    return glb(document, buf.binary)


def meshes():
    """Primitives for the mesh conversion: the good forms, one mesh per refusal, morph targets.
    The scene lists no nodes, so the tests convert the meshes themselves."""
    buf = Buffer()
    acc = []

    def accessor(data, component, count, kind, stride=None):
        acc.append({"bufferView": buf.view(data, stride), "componentType": component, "count": count, "type": kind})
        return len(acc) - 1

    quad = floats(0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0)
    pos = accessor(quad, 5126, 4, "VEC3")
    nrm = accessor(floats(*[0, 0, 2] * 4), 5126, 4, "VEC3")
    nrm3 = accessor(floats(*[0, 0, 1] * 3), 5126, 3, "VEC3")
    uv = accessor(floats(0.5, 0.25, 1, 0, 0, 1, 1, 1), 5126, 4, "VEC2")
    uv3 = accessor(floats(0.5, 0.25, 1, 0, 0, 1), 5126, 3, "VEC2")
    idx = accessor(struct.pack("<6H", 0, 1, 2, 2, 1, 3), 5123, 6, "SCALAR")
    idx_past = accessor(bytes([0, 1, 4]), 5121, 3, "SCALAR")
    idx_float = accessor(floats(0, 1, 2), 5126, 3, "SCALAR")
    joints = accessor(struct.pack("<16H", 1, 2, 0, 0, 2, 2, 0, 0, 65535, 0, 0, 0, 3, 0, 0, 0), 5122, 4, "VEC4")
    weights = accessor(floats(*[0.25, 0.75, 0, 0] * 4), 5126, 4, "VEC4")
    pos2 = accessor(floats(0, 0, 1, 0, 0, 1, 1, 1), 5126, 4, "VEC2")
    joints_float = accessor(floats(*[0] * 16), 5126, 4, "VEC4")
    weights3 = accessor(floats(*[1, 0, 0] * 4), 5126, 4, "VEC3")
    move = accessor(floats(0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0), 5126, 4, "VEC3")
    still = accessor(floats(*[0] * 12), 5126, 4, "VEC3")
    turn = accessor(floats(*[1, 0, 0] * 4), 5126, 4, "VEC3")
    # 2,000 joint sets over 8,000 bytes.
    acc.append({"bufferView": buf.view(bytes(8000), stride=4), "componentType": 5121, "count": 2000,
                "type": "VEC4"})
    crowd = len(acc) - 1
    past = {"bufferView": 0, "componentType": 5126, "count": 100000, "type": "VEC3"}
    acc.append(past)
    pos_past = len(acc) - 1

    good = {"POSITION": pos, "NORMAL": nrm, "TEXCOORD_0": uv}

    def prim(attributes=None, **extra):
        p = {"attributes": dict(good if attributes is None else attributes), "indices": idx, "material": 1}
        p.update(extra)
        return {k: v for k, v in p.items() if v is not None}

    mesh_list = [
        {"name": "Body", "primitives": [prim(), prim(), prim()]},                       # 0
        {"primitives": [prim(), prim()]},                                                # 1
        {"name": "Bad", "primitives": [prim(material=None)]},                             # 2
        {"name": "Bad", "primitives": [prim(indices=None)]},                              # 3
        {"name": "Bad", "primitives": [prim(mode=6), prim(), prim(mode=3)]},              # 4
        {"name": "Bad", "primitives": [prim({"POSITION": pos2})]},                        # 5
        {"name": "Bad", "primitives": [prim({"POSITION": pos, "NORMAL": uv})]},           # 6
        {"name": "Bad", "primitives": [prim({"POSITION": pos, "TEXCOORD_0": nrm})]},      # 7
        {"name": "Bad", "primitives": [prim({"POSITION": pos, "WEIGHTS_0": weights3})]},  # 8
        {"name": "Bad", "primitives": [prim({"POSITION": pos, "JOINTS_0": joints_float})]},  # 9
        {"name": "Bad", "primitives": [prim(indices=idx_float)]},                         # 10
        {"name": "Bad", "primitives": [prim(indices=idx_past)]},                          # 11
        {"name": "Bad", "primitives": [prim({"POSITION": pos_past})]},                    # 12
        {"name": "Bad", "primitives": [prim(material=7)]},                                # 13
        {"name": "Textured", "primitives": [prim(material=0), prim()]},                   # 14
        {"name": "Fewer", "primitives": [prim({"POSITION": pos, "NORMAL": nrm3, "TEXCOORD_0": uv3})]},  # 15
        {"name": "Skinned", "primitives": [prim({"POSITION": pos, "JOINTS_0": joints, "WEIGHTS_0": weights})]},  # 16
        {"name": "Face", "extras": {"targetNames": ["Ignored"]}, "primitives": [prim(
            targets=[{"POSITION": move, "NORMAL": turn}, {"POSITION": still}, {"NORMAL": turn}, {"POSITION": move}],
            extras={"targetNames": ["Smile", 5]})]},                                      # 17
        {"name": "Plain", "extras": {"targetNames": ["Ignored"]},
         "primitives": [prim(targets=[{"POSITION": move}, {"POSITION": pos2}])]},          # 18
        {"name": "Lines", "primitives": [prim(mode=1, indices=idx)]},                     # 19
        {"name": "Crowd", "primitives": [prim({"POSITION": pos, "JOINTS_0": crowd})]},    # 20
    ]
    document = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": []}],
        "buffers": [{"byteLength": len(buf.binary)}],
        "bufferViews": buf.views,
        "accessors": acc,
        "images": [{"bufferView": buf.view(png(256, 128, [bytes(256 * 4)] * 128)), "mimeType": "image/png"}],
        "textures": [{"source": 0}],
        "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}, {"name": "Plain"}],
        "meshes": mesh_list,
    }
    document["buffers"][0]["byteLength"] = len(buf.binary)
    return glb(document, buf.binary)


def textured_board():
    """A 40 x 40 board facing glTF's +Z on a node 1 up, its 2 x 2 texture red, green (top), blue,
    white (bottom), for the drawing test; and a second node at (0, 1, 0) under the first."""
    buf = Buffer()
    acc = []

    def accessor(data, component, count, kind):
        acc.append({"bufferView": buf.view(data), "componentType": component, "count": count, "type": kind})
        return len(acc) - 1

    pos = accessor(floats(-20, 19, 0, 20, 19, 0, 20, -21, 0, -20, -21, 0), 5126, 4, "VEC3")
    nrm = accessor(floats(*[0, 0, 1] * 4), 5126, 4, "VEC3")
    uv = accessor(floats(0, 0, 1, 0, 1, 1, 0, 1), 5126, 4, "VEC2")
    idx = accessor(struct.pack("<6H", 0, 3, 2, 0, 2, 1), 5123, 6, "SCALAR")
    dot = accessor(floats(0, 0, 0, 1, 0, 0, 0, 1, 0), 5126, 3, "VEC3")
    dot_idx = accessor(struct.pack("<3H", 0, 1, 2), 5123, 3, "SCALAR")
    picture = png(2, 2, [bytes([255, 0, 0, 255, 0, 255, 0, 255]), bytes([0, 0, 255, 255, 255, 255, 255, 255])])
    document = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [
            {"name": "Board", "translation": [0, 1, 0], "mesh": 0, "children": [1]},
            {"name": "Dot", "translation": [0, 1, 0], "mesh": 1},
        ],
        "buffers": [{"byteLength": 0}],
        "bufferViews": buf.views,
        "accessors": acc,
        "images": [{"bufferView": buf.view(picture), "mimeType": "image/png", "name": "board"}],
        "textures": [{"source": 0}],
        "materials": [{"name": "Board", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}},
                      {"name": "Dot", "pbrMetallicRoughness": {"baseColorFactor": [0, 0, 0, 1]}}],
        "meshes": [
            {"name": "Board", "primitives": [{"attributes": {"POSITION": pos, "NORMAL": nrm, "TEXCOORD_0": uv},
                                              "indices": idx, "material": 0}]},
            {"name": "Dot", "primitives": [{"attributes": {"POSITION": dot}, "indices": dot_idx, "material": 1}]},
        ],
    }
    document["buffers"][0]["byteLength"] = len(buf.binary)
    return glb(document, buf.binary)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--bench":
        with open(sys.argv[2], "wb") as f:
            f.write(bench_model())
        return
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
        "materials.glb": materials(),
        "meshes.glb": meshes(),
        "textured_board.glb": textured_board(),
        "text.gltf": json.dumps({"asset": {"version": "2.0"}}).encode(),
    }
    files.update(node_fixtures())
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
