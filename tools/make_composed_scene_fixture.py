#!/usr/bin/env python3
"""Writes tests/fixtures/scene3d/composed_scene.xml: a scene file whose composition "main"
holds the pixel scene of the scene tests (a camera, an ambient and a directional light, a floor
and a cube model item naming the model assets "floor" and "cube") and a model item of the
textured quad "sign", for the composer's pixel test. The projection matches the pixel scene's 128 x 128 view."""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "scene3d", "composed_scene.xml")

COMPOSITION = {
    "id": "main", "default_camera": "eye", "fill_back_color": "true",
    "back_color": "FF102030", "screen_width": "128", "screen_height": "128",
    "pars_center_x": "64.", "pars_center_y": "64.", "screen_z": "128.", "projection_zoom": "1.",
    "projection_pixel_aspect": "1.", "perspective_near": "10.", "perspective_far": "1000.",
    "visible_near_distance": "0.", "visible_far_distance": "100000.", "frames_per_sec": "60",
    "total_frames": "0",
}

ITEMS = [
    ("camera", "eye", [("position", "0 -50 -100"), ("camera_target", "0 0 0")]),
    ("light", "ambient", [("light_type", "ambient"), ("light_brightness", "1"), ("light_color", "255 255 255")]),
    ("light", "sun", [("light_type", "vector"), ("light_brightness", "1"), ("light_color", "255 255 255"),
                      ("light_direction", "0.3 1 0.4")]),
    ("model", "floor", [("item_class", "field"), ("model", "floor")]),
    ("model", "cube", [("item_class", "dynamic_item1"), ("model", "cube")]),
    ("model", "sign", [("item_class", "dynamic_item1"), ("model", "sign")]),
]


def main():
    lines = ["<scene>", "\t<compositions>"]
    attributes = " ".join('%s="%s"' % (k, v) for k, v in sorted(COMPOSITION.items()))
    lines.append("\t\t<composition %s>" % attributes)
    lines.append('\t\t\t<space id="">')
    lines.append("\t\t\t\t<children>")
    for tag, ident, values in ITEMS:
        lines.append('\t\t\t\t\t<%s id="%s">' % (tag, ident))
        for key, value in values:
            lines.append('\t\t\t\t\t\t<%s value="%s"/>' % (key, value))
        lines.append("\t\t\t\t\t</%s>" % tag)
    lines += ["\t\t\t\t</children>", "\t\t\t</space>", "\t\t</composition>", "\t</compositions>", "</scene>", ""]
    with open(OUT, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
