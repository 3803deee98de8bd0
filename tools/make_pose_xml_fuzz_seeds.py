#!/usr/bin/env python3
"""Writes the seed corpus of the XML pose fuzz target (pose_xml) with the standard library
only: poses with every element the reader knows, in the form the engine writes them and in
the older forms it also reads (Euler angles, a 3 x 3 matrix). Files are named gen_*, so inputs
kept from fuzz runs stay.

  tools/make_pose_xml_fuzz_seeds.py [CORPUS_ROOT]   (default tests/fuzz/corpus)
"""
import os
import sys

SEEDS = {
    "empty": '<pose><meta duration="0" frame_ratio="0"/></pose>',
    "joints": (
        '<pose><meta duration="1000" frame_ratio="1966080"/>'
        '<joint id="arm" disabled="0"><quaternion>1. 0. 0. 0.</quaternion>'
        '<matrix3>1. 0. 0.  0. 1. 0.  0. 0. 1.</matrix3><offset>0. 1. 0.</offset>'
        '<bone_handle>0. 0. 1.</bone_handle><z_rotation angle="0"/><phys_blend weight="1"/>'
        '<original_matrix>1. 0. 0. 0.  0. 1. 0. 0.  0. 0. 1. 0.  0. 0. 0. 1.</original_matrix>'
        '<matrix44_animation frame_count="2">1. 0. 0. 0.  0. 1. 0. 0.  0. 0. 1. 0.  0. 0. 0. 1.</matrix44_animation>'
        '<quaternion_animation frame_count="3">1. 0. 0. 0. 0. 1. 0. 0. 0. 0. 1. 0.</quaternion_animation>'
        '<vector3_animation frame_count="1">1. 2. 3.</vector3_animation>'
        '<zoom_animation frame_count="2">1. 1. 1. 2. 2. 2.</zoom_animation>'
        '<phy_blend_animation frame_count="2">0.5 1.</phy_blend_animation></joint>'
        '<joint id="leg"><euler_angles z="90"/><euler_angles x="45" y="10"/></joint>'
        '<joint id="hip"><quaternion/><matrix3>0 -1 0 1 0 0 0 0 1</matrix3></joint></pose>'),
    "morphings": (
        '<pose><morphing id="smile" disabled="0" target="face"><target><entry id="face"/>'
        '<entry id="teeth"/></target><animation frame_count="2">0.00000000 0.50000000 1.00000000 '
        '0.25000000</animation></morphing><morphing id="blink" target="eyes">'
        '<animation frame_count="1">1</animation><target><entry id="eyes"/></target></morphing></pose>'),
    "selectors": (
        '<pose><mesh_selector id="hat" disabled="0" visible="true" sequence="0 1 1"/>'
        '<mesh_selector id="coat" visible="True"/><material_selector id="body" disabled="1" sequence="0 2 1">'
        '<material_ids><entry id="red"/><entry id="blue"/><entry id="body"/></material_ids>'
        '</material_selector></pose>'),
    "large_counts": (
        '<pose><joint id="j"><vector3_animation frame_count="1000000000">1 2 3</vector3_animation>'
        '</joint><morphing id="m"><target><entry/></target><animation frame_count="1048576">1</animation>'
        '</morphing></pose>'),
}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "fuzz", "corpus")
    folder = os.path.join(root, "pose_xml")
    os.makedirs(folder, exist_ok=True)
    for name, text in SEEDS.items():
        with open(os.path.join(folder, "gen_" + name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
