#!/usr/bin/env python3
"""Writes the fixtures of the end-to-end scene under tests/fixtures/scene3d/end_to_end/
(python3 standard library only; the files are checked in, the build does not run this):
    python3 tools/make_scene3d_fixtures.py
- scene.xml: compositions "main" (320 x 180, 60 frames at 60 per second: the bending arm over a
  floor, a shadowing sun, a point light, a dynamic camera whose offset track circles the arm,
  sparks, a canvas line and a glow), "plain" (the same without glow and shadow) and "default_face" (the
  canvas line alone, in the face a canvas text names by default), written here by hand from the file's
  documented forms rather than by the engine's own writer, so that reading it checks the reader;
- arm.glb: the two-bone textured arm with its skin and its one-second "Bend";
- materials.xml: the floor's material;
- spark.png: a 32 x 32 white spark fading out from its centre."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_gltf_fixtures  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "scene3d", "end_to_end")

SIZE = {"screen_width": "320", "screen_height": "180", "pars_center_x": "160", "pars_center_y": "90",
        "screen_z": "277.128", "projection_zoom": "1", "projection_pixel_aspect": "1",
        "perspective_near": "10", "perspective_far": "2000", "visible_near_distance": "0",
        "visible_far_distance": "100000", "fill_back_color": "true", "back_color": "FF182030",
        "total_frames": "60", "frames_per_sec": "60", "frame_scale": "1", "default_camera": "eye"}


def materials_xml():
    """The floor's lit grey surface."""
    return ('<materials>\n\t<material id="floor"><face><attribute flags="gouraud_shading" color_mul="0"'
            ' color_add="A0A0A0" ambient="96" diffusion="256" specular="0"/></face></material>\n'
            '</materials>\n').encode("utf-8")


def spark_png(colour=(255, 240, 160)):
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            d = math.hypot(x - 15.5, y - 15.5) / 16.0
            a = max(0, min(255, int(round(255 * (1 - d) ** 2)))) if d < 1 else 0
            row += list(colour) + [a]
        rows.append(bytes(row))
    return make_gltf_fixtures.png(32, 32, rows)


CAPTION = "\u3088\u3046\u3053\u305d\u3001\u4e09\u6b21\u5143\u306e\u4e16\u754c\u3078\u3002"


def value(key, text):
    return '<%s value="%s"/>' % (key, text)


def keyed(key, frames):
    """A parameter with a linear track of (frame, value) keys."""
    keys = "".join('<keyframe frame="%d" value="%s"/>' % (f, v) for f, v in frames)
    return '<%s value="%s"><sequencer interpolation="linear">%s</sequencer></%s>' % (key, frames[0][1], keys, key)


# The base view is the one of frame 30, where the road checks look: the offset track is the
# identity there.
EYE = (0.0, -90.0, 160.0)
TARGET = (0.0, -25.0, 0.0)


def spark_items(zoom, position, count):
    """The billboard that draws each spark as the spark image (not shown itself) and the
    emitter whose sparks rise from position."""
    return [
        '<billboard id="spark_board">%s%s%s%s%s</billboard>' % (
            value("image", "spark"), value("billboard_visible", "false"), value("billboard_z_operation", "no_z_write"),
            value("billboard_zoom_x", zoom), value("billboard_zoom_y", zoom)),
        '<particle_emitter id="sparks">%s%s%s%s%s%s%s%s%s</particle_emitter>' % (
            value("render_target", "spark_board"), value("position", position),
            value("emission_direction", "0 -1 0"), value("emission_angle", "25"), value("emission_count", count),
            value("emission_speed", "15"), value("emission_scale", "4"), value("life_duration", "1"),
            value("use_duration", "true")),
    ]


def view_basis(eye, target, up=(0.0, -1.0, 0.0)):
    """The camera's axes in the scene, as rows: z toward the target, x = z x up, y = z x x."""
    def cross(a, b):
        return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])

    def unit(v):
        n = math.sqrt(sum(c * c for c in v))
        return tuple(c / n for c in v)

    z = unit(tuple(target[i] - eye[i] for i in range(3)))
    x = unit(cross(z, up))
    return [list(x), list(cross(z, x)), list(z)]


def mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def apply(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


def circling_offset():
    """The "camera_offset" controller that carries the eye once round the arm in the 60 frames,
    160 away and 90 above the floor, still looking at the arm: at frame f a turn by
    a = 2 pi (f - 30) / 60 about the vertical, given in the camera's own frame (C Q C^-1), and
    the eye's move to Q EYE, given in the level frame (the view from EYE with a level line of
    sight)."""
    view = view_basis(EYE, TARGET)
    level = view_basis(EYE, (TARGET[0], EYE[1], TARGET[2]))
    inverse = [list(row) for row in zip(*view)]
    turns, moves = [], []
    for f in range(0, 61, 5):
        a = 2 * math.pi * (f - 30) / 60.0
        q = [[math.cos(a), 0, math.sin(a)], [0, 1, 0], [-math.sin(a), 0, math.cos(a)]]
        r = mul(mul(view, q), inverse)
        eye = apply(q, EYE)
        move = apply(level, [eye[i] - EYE[i] for i in range(3)])
        turns.append((f, " ".join("%.6f" % (r[i][j] + 0.0) for i in range(3) for j in range(3))))
        moves.append((f, " ".join("%.3f" % (c + 0.0) for c in move)))
    return '<camera_offset id="circle">%s%s%s</camera_offset>' % (
        keyed("offset_rotation", turns), keyed("offset_position", moves), value("offset_level", "true"))


def items(main):
    out = [
        '<dynamic_camera id="eye">%s%s<controllers>%s</controllers></dynamic_camera>' % (
            value("position", "%g %g %g" % EYE), value("camera_target", "%g %g %g" % TARGET), circling_offset()),
        '<light id="ambient">%s%s%s</light>' % (value("light_type", "ambient"), value("light_brightness", "1"),
                                                 value("light_color", "255 255 255")),
        '<light id="sun">%s%s%s%s%s</light>' % (
            value("light_type", "vector"), value("light_brightness", "1"), value("light_color", "255 255 255"),
            value("light_direction", "0.5 1 0.3"),
            (value("light_shadowmap", "true") + value("shadowmap_width", "512") + value("shadowmap_height", "512")
             + value("shadowmap_pixel_density", "0.5") + value("shadowmap_pers_near", "-400")
             + value("shadowmap_pers_far", "400")) if main else ""),
        '<light id="lamp">%s%s%s%s</light>' % (value("light_type", "point"), value("light_brightness", "0.5"),
                                               value("light_color", "255 200 160"), value("position", "-50 -60 -40")),
        '<mesh_buffer id="floor">%s%s<controllers><simple_mesh_builder id="plane">%s%s%s%s</simple_mesh_builder>'
        '</controllers></mesh_buffer>' % (value("dynamic_mesh", "static"), value("material", "floor"),
                                          value("shape_type", "plane"), value("horz_div", "8"), value("vert_div", "8"),
                                          value("zoom", "200 1 200")),
        ('<canvas id="caption">%s%s%s%s<controllers><canvas_text id="line">%s%s%s%s%s%s</canvas_text>'
         '</controllers></canvas>') % (
            value("canvas_width", "320"), value("canvas_height", "40"), value("canvas_back_alpha", "0.6"),
            value("coords_mode", "view_2d"),
            value("text", CAPTION), value("font", "Konatu"), value("font_size", "20"),
            value("text_color", "255 255 255"), value("text_align", "center"), value("position", "160 10 0")),
        '<dynamic_model id="arm">%s%s</dynamic_model>' % (value("model", "arm"),
                                                         keyed("pose", [(0, "Bend,0"), (59, "Bend,1")])),
        # Sparks rise beside the arm against the sky.
        *spark_items(zoom="14", position="40 -45 0", count="30"),
    ]
    if main:
        out.append('<glow_effector id="glow">%s%s%s%s</glow_effector>' % (
            value("glow_source", "composed"), value("glow_gauss", "8"), value("glow_brightness", "0.5"),
            value("effect_alpha", "1")))
    return out


def composition(ident, main):
    attributes = " ".join('%s="%s"' % (k, v) for k, v in SIZE.items())
    children = "\n".join("\t\t\t\t\t" + item for item in items(main))
    return ('\t\t<composition %s id="%s">\n\t\t\t<space id="">\n\t\t\t\t<children>\n%s\n'
            '\t\t\t\t</children>\n\t\t\t</space>\n\t\t</composition>' % (attributes, ident, children))


def default_face_composition():
    # A caption that leaves its face at the default: "Default" must reach a registered face.
    attributes = " ".join('%s="%s"' % (k, v) for k, v in SIZE.items())
    children = [
        '<dynamic_camera id="eye">%s%s</dynamic_camera>' % (value("position", "%g %g %g" % EYE),
                                                            value("camera_target", "%g %g %g" % TARGET)),
        ('<canvas id="caption">%s%s%s%s<controllers><canvas_text id="line">%s%s%s%s%s</canvas_text>'
         '</controllers></canvas>') % (
            value("canvas_width", "320"), value("canvas_height", "40"), value("canvas_back_alpha", "0.6"),
            value("coords_mode", "view_2d"), value("text", CAPTION), value("font_size", "20"),
            value("text_color", "255 255 255"), value("text_align", "center"), value("position", "160 10 0")),
    ]
    return ('\t\t<composition %s id="default_face">\n\t\t\t<space id="">\n\t\t\t\t<children>\n%s\n'
            '\t\t\t\t</children>\n\t\t\t</space>\n\t\t</composition>' % (
                attributes, "\n".join("\t\t\t\t\t" + item for item in children)))


def scene_xml():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<scene>", "\t<assets>",
             '\t\t<material_lib id="materials" src="materials.xml"/>', '\t\t<model id="arm" src="arm.glb"/>', '\t\t<image id="spark" src="spark.png"/>', "\t</assets>",
             "\t<compositions>", composition("main", True), composition("plain", False),
             default_face_composition(), "\t</compositions>",
             "</scene>", ""]
    return "\n".join(lines).encode("utf-8")


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {"arm.glb": make_gltf_fixtures.two_bone_arm(), "spark.png": spark_png(), "materials.xml": materials_xml(), "scene.xml": scene_xml()}
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
