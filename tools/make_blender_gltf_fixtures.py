#!/usr/bin/python3
"""Remakes the glTF fixtures written by other programs, each beside a twin this script writes by
hand, so that a test can tell whether the engine draws an outside file as its twin:
    blender -b --factory-startup --python tools/make_blender_gltf_fixtures.py
    (then, run by that same command: gltfpack for the packed file)
Blender 3.4 (its glTF exporter) and gltfpack write the outside files; the build and the tests
only read the checked-in results in tests/fixtures/gltf/outside/.

The pairs:
  bar_blender.glb / bar_twin.glb        two-bone bar along +X, the second bone turning 90 degrees
                                        about its own X axis over 1 s (Blender's joints carry rest
                                        rotations; the twin's none, bending about world axes)
  shape_key_blender.glb / shape_key_twin.glb
                                        a cube with one shape key animated 0 -> 1 over 0.5 s (the
                                        twin: the base mesh moved to the key's shape)
  white_blender.glb / white_twin.glb    a white material without baseColorFactor (the twin: the
                                        factor (1, 1, 1, 1))
  bar_packed.glb / bar_blender.glb      gltfpack's normalised integer weights (the twin: the
                                        float original)
  bar_normalised.glb / bar_blender.glb  normalised integer texture coordinates and weights in the
                                        fields gltfpack writes, by this script
  translucent_blender.glb               baseColorFactor (0.2, 0.8, 0.3, 0.5), alphaMode BLEND
  bar_quantized.glb                     gltfpack's default output, which requires
                                        KHR_mesh_quantization
  bar_bad_weights.glb                   weights in a form glTF does not allow (normalised BYTE)
"""
import json
import math
import os
import struct
import subprocess
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "gltf", "outside")

# The bar: 40 units along +X, 4 across, a ring of four vertices every 4 units; the first bone
# owns x <= 0, the second the rest.
BAR_RINGS = [-20 + 4 * i for i in range(11)]
BAR_HALF = 2.0
CUBE_HALF = 10.0
KEY_RISE = 10.0


def bar_vertices():
    """Blender axes (Z up): rings of (x, y, z) and the faces between them."""
    verts, faces = [], []
    corners = [(-1, -1), (1, -1), (1, 1), (-1, 1)]
    for x in BAR_RINGS:
        for cy, cz in corners:
            verts.append((x, cy * BAR_HALF, cz * BAR_HALF))
    for i in range(len(BAR_RINGS) - 1):
        for k in range(4):
            a, b = i * 4 + k, i * 4 + (k + 1) % 4
            faces.append((a, b, b + 4, a + 4))
    faces.append((3, 2, 1, 0))
    last = (len(BAR_RINGS) - 1) * 4
    faces.append((last, last + 1, last + 2, last + 3))
    return verts, faces


def cube_vertices(rise=0.0):
    h = CUBE_HALF
    verts = [(-h, -h, -h), (h, -h, -h), (h, h, -h), (-h, h, -h),
             (-h, -h, h + rise), (h, -h, h + rise), (h, h, h + rise), (-h, h, h + rise)]
    faces = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
    return verts, faces


# ---------------------------------------------------------------- Blender side

def blender_scene():
    import bpy
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.fps = 24
    scene.frame_start = 0
    scene.frame_end = 24
    return bpy, scene


def blender_material(bpy, name, colour, alpha=1.0, blend=False):
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    shader = material.node_tree.nodes["Principled BSDF"]
    shader.inputs["Base Color"].default_value = (colour[0], colour[1], colour[2], 1.0)
    shader.inputs["Alpha"].default_value = alpha
    shader.inputs["Metallic"].default_value = 0.0
    shader.inputs["Roughness"].default_value = 0.5
    if blend:
        material.blend_method = "BLEND"
    return material


def blender_mesh(bpy, name, verts, faces, material):
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata(verts, [], faces)
    mesh.update()
    mesh.materials.append(material)
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    return obj


def blender_export(bpy, path, animations=True):
    bpy.ops.export_scene.gltf(filepath=path, export_format="GLB", export_animations=animations,
                              export_apply=False, export_yup=True, export_texcoords=True)


def write_bar_blender(path):
    bpy, scene = blender_scene()
    from mathutils import Quaternion
    arm_data = bpy.data.armatures.new("Rig")
    rig = bpy.data.objects.new("Rig", arm_data)
    scene.collection.objects.link(rig)
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode="EDIT")
    root = arm_data.edit_bones.new("Root")
    root.head, root.tail, root.roll = (-20, 0, 0), (0, 0, 0), 0.0
    tip = arm_data.edit_bones.new("Tip")
    tip.head, tip.tail, tip.roll = (0, 0, 0), (20, 0, 0), 0.0
    tip.parent = root
    tip.use_connect = True
    bpy.ops.object.mode_set(mode="OBJECT")
    verts, faces = bar_vertices()
    bar = blender_mesh(bpy, "Bar", verts, faces, blender_material(bpy, "Orange", (0.9, 0.4, 0.1)))
    uv = bar.data.uv_layers.new(name="UVMap")
    for loop in bar.data.loops:
        x, y, z = verts[loop.vertex_index]
        uv.data[loop.index].uv = ((x + 20) / 40.0, (z + 2) / 4.0)
    bar.parent = rig
    modifier = bar.modifiers.new("Armature", "ARMATURE")
    modifier.object = rig
    groups = {name: bar.vertex_groups.new(name=name) for name in ("Root", "Tip")}
    for i, (x, _, _) in enumerate(verts):
        groups["Root" if x <= 0 else "Tip"].add([i], 1.0, "REPLACE")
    pose_tip = rig.pose.bones["Tip"]
    pose_tip.rotation_mode = "QUATERNION"
    rig.animation_data_create()
    rig.animation_data.action = bpy.data.actions.new("Bend")
    for frame, angle in ((0, 0.0), (24, 90.0)):
        pose_tip.rotation_quaternion = Quaternion((1, 0, 0), math.radians(angle))
        pose_tip.keyframe_insert("rotation_quaternion", frame=frame)
    blender_export(bpy, path)


def write_shape_key_blender(path):
    bpy, scene = blender_scene()
    verts, faces = cube_vertices()
    cube = blender_mesh(bpy, "Box", verts, faces, blender_material(bpy, "Red", (0.8, 0.1, 0.1)))
    cube.shape_key_add(name="Basis")
    key = cube.shape_key_add(name="Rise")
    for i, (x, y, z) in enumerate(verts):
        if z > 0:
            key.data[i].co = (x, y, z + KEY_RISE)
    for frame, value in ((0, 0.0), (12, 1.0), (24, 1.0)):
        key.value = value
        key.keyframe_insert("value", frame=frame)
    blender_export(bpy, path)


def write_material_blender(path, colour, alpha, blend):
    bpy, scene = blender_scene()
    verts, faces = cube_vertices()
    blender_mesh(bpy, "Box", verts, faces, blender_material(bpy, "Surface", colour, alpha, blend))
    blender_export(bpy, path, animations=False)


# ---------------------------------------------------------------- GLB by hand

def read_glb(path):
    with open(path, "rb") as f:
        data = f.read()
    length, kind = struct.unpack_from("<I4s", data, 12)
    document = json.loads(data[20:20 + length])
    binary = b""
    if 20 + length < len(data):
        blength, = struct.unpack_from("<I", data, 20 + length)
        binary = data[28 + length:28 + length + blength]
    return document, binary


def glb(document, binary=b""):
    text = json.dumps(document, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    binary += b"\0" * (-len(binary) % 4)
    body = struct.pack("<I4s", len(text), b"JSON") + text
    if binary:
        body += struct.pack("<I4s", len(binary), b"BIN\0") + binary
    return struct.pack("<4sII", b"glTF", 2, 12 + len(body)) + body


class Builder:
    """Appends accessors to one buffer."""

    def __init__(self, document, binary=b""):
        self.document = document
        self.binary = bytearray(binary)
        document.setdefault("bufferViews", [])
        document.setdefault("accessors", [])

    def add(self, fmt, values, component, kind, count, target=None, bounds=False):
        while len(self.binary) % 4:
            self.binary.append(0)
        data = struct.pack("<" + fmt * len(values), *values)
        view = {"buffer": 0, "byteOffset": len(self.binary), "byteLength": len(data)}
        if target is not None:
            view["target"] = target
        self.document["bufferViews"].append(view)
        self.binary += data
        accessor = {"bufferView": len(self.document["bufferViews"]) - 1, "componentType": component,
                    "count": count, "type": kind}
        if bounds:
            n = len(values) // count
            accessor["min"] = [min(values[i::n]) for i in range(n)]
            accessor["max"] = [max(values[i::n]) for i in range(n)]
        self.document["accessors"].append(accessor)
        return len(self.document["accessors"]) - 1

    def finish(self):
        self.document["buffers"] = [{"byteLength": len(self.binary)}]
        return glb(self.document, bytes(self.binary))


def to_gltf(p):
    """Blender (Z up) to glTF (Y up)."""
    return (p[0], p[2], -p[1])


def triangle_mesh(verts, faces):
    """Flat-shaded triangles: per face its own vertices and normal, in glTF axes."""
    positions, normals, indices = [], [], []
    for face in faces:
        pts = [to_gltf(verts[i]) for i in face]
        a, b, c = pts[0], pts[1], pts[2]
        u = [b[i] - a[i] for i in range(3)]
        v = [c[i] - a[i] for i in range(3)]
        n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        length = math.sqrt(sum(x * x for x in n))
        n = [x / length for x in n]
        base = len(positions) // 3
        for p in pts:
            positions += p
            normals += n
        for k in range(1, len(pts) - 1):
            indices += [base, base + k, base + k + 1]
    return positions, normals, indices


def write_bar_twin(path, blender_document):
    """The bar with joints that carry no rest rotation; the tip turns about glTF +Z (Blender's
    -Y, the tip bone's own X axis) by 90 degrees: the same bend in world axes."""
    verts, faces = bar_vertices()
    positions, normals, indices = triangle_mesh(verts, faces)
    count = len(positions) // 3
    joints, weights = [], []
    for i in range(count):
        joints += [0 if positions[i * 3] <= 0 else 1, 0, 0, 0]
        weights += [1.0, 0.0, 0.0, 0.0]
    material = blender_document["materials"][0]
    document = {"asset": {"version": "2.0", "generator": "make_blender_gltf_fixtures.py"}, "scene": 0,
                "scenes": [{"nodes": [0, 2]}],
                "nodes": [{"name": "Root", "translation": [-20, 0, 0], "children": [1]},
                          {"name": "Tip", "translation": [20, 0, 0]},
                          {"name": "Bar", "mesh": 0, "skin": 0}],
                "materials": [material]}
    b = Builder(document)
    attributes = {"POSITION": b.add("f", positions, 5126, "VEC3", count, 34962, True),
                  "NORMAL": b.add("f", normals, 5126, "VEC3", count, 34962),
                  "JOINTS_0": b.add("B", joints, 5121, "VEC4", count, 34962),
                  "WEIGHTS_0": b.add("f", weights, 5126, "VEC4", count, 34962)}
    index_accessor = b.add("H", indices, 5123, "SCALAR", len(indices), 34963)
    document["meshes"] = [{"name": "Bar", "primitives": [{"attributes": attributes, "indices": index_accessor,
                                                         "material": 0}]}]
    ibm = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 20, 0, 0, 1,
           1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]
    document["skins"] = [{"joints": [0, 1], "inverseBindMatrices": b.add("f", ibm, 5126, "MAT4", 2)}]
    times = b.add("f", [0.0, 1.0], 5126, "SCALAR", 2, bounds=True)
    s = math.sin(math.radians(45))
    turns = b.add("f", [0, 0, 0, 1, 0, 0, s, s], 5126, "VEC4", 2)
    document["animations"] = [{"name": "Bend", "samplers": [{"input": times, "output": turns, "interpolation": "LINEAR"}],
                               "channels": [{"sampler": 0, "target": {"node": 1, "path": "rotation"}}]}]
    with open(path, "wb") as f:
        f.write(b.finish())


def write_shape_key_twin(path, blender_path):
    """Blender's own file with its base positions moved to the key's shape and the key gone."""
    document, binary = read_glb(blender_path)
    b = Builder(document, binary)
    primitive = document["meshes"][0]["primitives"][0]
    base = read_floats(document, binary, primitive["attributes"]["POSITION"])
    delta = read_floats(document, binary, primitive["targets"][0]["POSITION"])
    moved = [base[i] + delta[i] for i in range(len(base))]
    primitive["attributes"]["POSITION"] = b.add("f", moved, 5126, "VEC3", len(moved) // 3, 34962, True)
    del primitive["targets"]
    mesh = document["meshes"][0]
    mesh.pop("weights", None)
    mesh.pop("extras", None)
    document.pop("animations", None)
    with open(path, "wb") as f:
        f.write(b.finish())


def write_white_twin(path, blender_path):
    document, binary = read_glb(blender_path)
    pbr = document["materials"][0].setdefault("pbrMetallicRoughness", {})
    assert "baseColorFactor" not in pbr, pbr
    pbr["baseColorFactor"] = [1.0, 1.0, 1.0, 1.0]
    with open(path, "wb") as f:
        f.write(glb(document, binary))


def write_normalised(path, blender_path):
    """gltfpack's forms of Blender's bar: texture coordinates as normalised UNSIGNED_SHORT and
    weights as normalised UNSIGNED_BYTE (gltfpack drops texture coordinates that no texture uses,
    so this file is written here, with the fields gltfpack writes)."""
    document, binary = read_glb(blender_path)
    b = Builder(document, binary)
    attributes = document["meshes"][0]["primitives"][0]["attributes"]
    uv = read_floats(document, binary, attributes["TEXCOORD_0"])
    at = b.add("H", [round(max(0.0, min(1.0, x)) * 65535) for x in uv], 5123, "VEC2", len(uv) // 2, 34962)
    document["accessors"][at]["normalized"] = True
    attributes["TEXCOORD_0"] = at
    weights = read_floats(document, binary, attributes["WEIGHTS_0"])
    at = b.add("B", [round(max(0.0, min(1.0, x)) * 255) for x in weights], 5121, "VEC4", len(weights) // 4, 34962)
    document["accessors"][at]["normalized"] = True
    attributes["WEIGHTS_0"] = at
    with open(path, "wb") as f:
        f.write(b.finish())


def write_bad_weights(path, blender_path):
    """Blender's bar with its weights declared as normalised BYTE, a form glTF does not allow
    for weights: the importer leaves the primitive out and says so."""
    document, binary = read_glb(blender_path)
    attributes = document["meshes"][0]["primitives"][0]["attributes"]
    accessor = document["accessors"][attributes["WEIGHTS_0"]]
    accessor["componentType"] = 5120
    accessor["normalized"] = True
    with open(path, "wb") as f:
        f.write(glb(document, binary))


def read_floats(document, binary, index):
    accessor = document["accessors"][index]
    view = document["bufferViews"][accessor["bufferView"]]
    n = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4}[accessor["type"]] * accessor["count"]
    offset = view.get("byteOffset", 0) + accessor.get("byteOffset", 0)
    return list(struct.unpack_from("<%df" % n, binary, offset))


def main():
    os.makedirs(OUT, exist_ok=True)
    out = lambda name: os.path.join(OUT, name)
    write_bar_blender(out("bar_blender.glb"))
    write_bar_twin(out("bar_twin.glb"), read_glb(out("bar_blender.glb"))[0])
    write_shape_key_blender(out("shape_key_blender.glb"))
    write_shape_key_twin(out("shape_key_twin.glb"), out("shape_key_blender.glb"))
    write_material_blender(out("white_blender.glb"), (1.0, 1.0, 1.0), 1.0, False)
    write_white_twin(out("white_twin.glb"), out("white_blender.glb"))
    write_material_blender(out("translucent_blender.glb"), (0.2, 0.8, 0.3), 0.5, True)
    write_normalised(out("bar_normalised.glb"), out("bar_blender.glb"))
    write_bad_weights(out("bar_bad_weights.glb"), out("bar_blender.glb"))
    # gltfpack: -noq keeps positions and normals as floats but still packs weights into
    # normalised bytes (-kn, -km keep the nodes and materials); without -noq it quantises
    # positions too, which needs KHR_mesh_quantization.
    subprocess.run(["gltfpack", "-i", out("bar_blender.glb"), "-o", out("bar_packed.glb"), "-noq", "-kn", "-km"],
                   check=True)
    subprocess.run(["gltfpack", "-i", out("bar_blender.glb"), "-o", out("bar_quantized.glb"), "-kn", "-km"],
                   check=True)


main()
