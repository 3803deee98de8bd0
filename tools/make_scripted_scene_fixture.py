#!/usr/bin/env python3
"""Writes the scene with scripts under tests/fixtures/scene3d/scripted/ (python3 standard
library only; the files are checked in, the build does not run this):
    python3 tools/make_scripted_scene_fixture.py
- scene.xml: composition "stage" (160 x 90, 120 frames at 30 per second): the arm of the
  end-to-end scene, posed half bent, over the floor under a spot light that casts its shadow,
  cyan sparks rising beside it, a caption on a canvas, and the scripted item "swinger" that
  swings the arm from side to side at every update; the assets hold the Sorvath script and a
  scenario module, which the scene only loads;
- swing.svs: the item's class, and the words the scenario's message asks it for;
- welcome.xmlngl: a message, then a choice of two;
- arm.glb, materials.xml, spark.png: the end-to-end scene's arm and floor, sparks in cyan.
Also writes arm.glb beside tests/fixtures/scene3d/whole_scene/stage.xml, whose scene reads it
from its own folder."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_gltf_fixtures  # noqa: E402
from make_scene3d_fixtures import keyed, materials_xml, spark_items, spark_png, value  # noqa: E402,F401

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "scene3d")
OUT = os.path.join(FIXTURES, "scripted")

# The end-to-end scene's view at half its size.
SIZE = {"screen_width": "160", "screen_height": "90", "pars_center_x": "80", "pars_center_y": "45",
        "screen_z": "138.564", "projection_zoom": "1", "projection_pixel_aspect": "1",
        "perspective_near": "10", "perspective_far": "2000", "visible_near_distance": "0",
        "visible_far_distance": "100000", "fill_back_color": "true", "back_color": "FF182030",
        "total_frames": "120", "frames_per_sec": "30", "frame_scale": "1", "default_camera": "eye"}
EYE = "0 -90 160"
TARGET = "0 -25 0"
CAPTION = "\u30b9\u30af\u30ea\u30d7\u30c8\u306e\u5834\u9762"  # "the scene of the scripts"
WORDS = "\u8155\u304c\u63fa\u308c\u3066\u3044\u307e\u3059\u3002"  # "the arm is swinging."
CHOICES = ("\u898b\u308b", "\u6b62\u3081\u308b")  # "watch", "stop"

SWING = """// The stage's scripted item: at every update it swings the arm about the view axis, 0.6 radian
// to each side, once in four seconds of scene time.
class Swinger extends RuxalTez4.SceneCustomItem {
  public double elapsed = 0;
  public Swinger() : SceneCustomItem("swinger") { }
  // What the scenario's message shows: the scenario's expressions see the scene's classes.
  public static String words() { return "%s"; }
  public void onExtendNotify(String a, String b, Object data, ulong n) { }
  public void onTimer(Object scene, uint ms) {
    if (ms == 0) return;
    elapsed = elapsed + ms;
    double angle = 0.6 * Math.sin(elapsed * 6.283185307179586 / 4000);
    double* r = new double[9];
    r[0] = Math.cos(angle); r[1] = Math.sin(angle); r[3] = -Math.sin(angle); r[4] = Math.cos(angle); r[8] = 1;
    getSceneItemAs("arm").setItemRotation(r);
  }
  public void onUpdateFrame(double position, int mode) { }
  public void onPrepareToRender(Object device, uint value) { }
  public void onItemRenderEvent(Object scene, uint phase) { }
  public void onItemRenderCollision(Object scene, Object collision) { }
  public void beforeItemRenderModel(Object scene, Object context, ulong pass) { }
  public void onItemRenderModel(Object scene, Object context, ulong pass) { }
  public void afterItemRenderModel(Object scene, Object context, ulong pass) { }
}
RuxalTez4.SceneManager.getCurrent().setItemClass("swinger", Swinger);
""" % WORDS

WELCOME = """<?xml version="1.0" encoding="utf-8"?>
<nglx_script>
<code>
<msg text="%%(Swinger.words())"/>
<begin_selector/><add_menu_item text="%s" jump="watch"/><add_menu_item text="%s" jump="stop"/><end_selector/>
<label id="watch"/><jump label="end"/>
<label id="stop"/>
<label id="end"/>
</code>
</nglx_script>
""" % CHOICES


def items():
    return [
        '<camera id="eye">%s%s</camera>' % (value("position", EYE), value("camera_target", TARGET)),
        '<light id="ambient">%s%s%s</light>' % (value("light_type", "ambient"), value("light_brightness", "0.6"),
                                                 value("light_color", "255 255 255")),
        '<light id="sun">%s%s%s%s</light>' % (value("light_type", "vector"), value("light_brightness", "0.3"),
                                               value("light_color", "255 255 255"), value("light_direction", "0.5 1 0.3")),
        # From above and to the right of the arm: its shadow falls to the floor's left.
        '<light id="spot">%s%s%s%s%s%s%s%s%s%s%s</light>' % (
            value("light_type", "spot"), value("light_brightness", "1"), value("light_color", "255 255 255"),
            value("position", "60 -110 20"), value("light_direction", "-0.47 0.86 -0.16"),
            value("light_attenuation", "0"), value("light_angle", "50"), value("light_gradation", "5"),
            value("light_shadowmap", "true"), value("shadowmap_width", "512"), value("shadowmap_height", "512")),
        '<mesh_buffer id="floor">%s%s<controllers><simple_mesh_builder id="plane">%s%s%s%s</simple_mesh_builder>'
        '</controllers></mesh_buffer>' % (value("dynamic_mesh", "static"), value("material", "floor"),
                                          value("shape_type", "plane"), value("horz_div", "32"),
                                          value("vert_div", "32"), value("zoom", "200 1 200")),
        ('<canvas id="caption">%s%s%s%s<controllers><canvas_text id="line">%s%s%s%s%s%s</canvas_text>'
         '</controllers></canvas>') % (
            value("canvas_width", "160"), value("canvas_height", "90"), value("canvas_back_alpha", "0"),
            value("coords_mode", "view_2d"), value("text", CAPTION), value("font", "Konatu"),
            value("font_size", "12"), value("text_color", "255 255 255"), value("text_align", "center"),
            value("position", "80 4 0")),
        '<dynamic_model id="arm">%s%s</dynamic_model>' % (value("model", "arm"), value("pose", "Bend,0.5")),
        *spark_items(zoom="16", position="-55 -30 0", count="40"),
        '<swinger id="swinger"/>',
    ]


def scene_xml():
    attributes = " ".join('%s="%s"' % (k, v) for k, v in SIZE.items())
    children = "\n".join("\t\t\t\t\t" + item for item in items())
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<scene>", "\t<assets>",
             '\t\t<material_lib id="materials" src="materials.xml"/>', '\t\t<model id="arm" src="arm.glb"/>',
             '\t\t<image id="spark" src="spark.png"/>', '\t\t<script_sorvath id="swing" src="swing.svs"/>',
             '\t\t<script_sellundra id="welcome" src="welcome.xmlngl"/>', "\t</assets>", "\t<compositions>",
             '\t\t<composition %s id="stage">\n\t\t\t<space id="">\n\t\t\t\t<children>\n%s\n'
             '\t\t\t\t</children>\n\t\t\t</space>\n\t\t</composition>' % (attributes, children),
             "\t</compositions>", "</scene>", ""]
    return "\n".join(lines).encode("utf-8")


def main():
    os.makedirs(OUT, exist_ok=True)
    arm = make_gltf_fixtures.two_bone_arm()
    files = {
        os.path.join(OUT, "scene.xml"): scene_xml(),
        os.path.join(OUT, "swing.svs"): SWING.encode("utf-8"),
        os.path.join(OUT, "welcome.xmlngl"): WELCOME.encode("utf-8"),
        os.path.join(OUT, "arm.glb"): arm,
        os.path.join(OUT, "materials.xml"): materials_xml(),
        os.path.join(OUT, "spark.png"): spark_png((120, 220, 255)),
        os.path.join(FIXTURES, "whole_scene", "arm.glb"): arm,
    }
    for path, data in files.items():
        with open(path, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
