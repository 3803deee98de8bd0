#!/usr/bin/env python3
"""Writes the seeds of the motion controller fuzz target into tests/fuzz/corpus/motion_mimic:
PSB metadata as JSON (the shapes the motion tests set up), a NUL byte, then call bytes
(see tests/fuzz/fuzz_motion_mimic.cpp: a call byte modulo 11, then its argument bytes).

  tools/make_motion_fuzz_seeds.py
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fuzz', 'corpus',
                    'motion_mimic')

EMPTY = {
    "bustControl": [], "hairControl": [], "partsControl": [], "eyeControl": [],
    "eyebrowControl": [], "mouthControl": [], "transitionControl": [], "loopControl": [],
    "clampControl": [], "mirrorControl": {"variableMatchList": []}, "timelineControl": [],
}

POINT = {"x": 1, "y": 2, "z": 0}

FULL = dict(EMPTY, **{
    "mirror": 1, "scale": 1.5,
    "variableList": [{"label": "v", "frameList": [{"frame": 0}, {"frame": 10}]}],
    "bustControl": [{"enabled": 1, "gravity": 0.3, "spring": 0.2, "friction": 0.1, "scale_x": 1,
                     "scale_y": 1, "param": {"op": POINT, "p": POINT, "pv": {}, "ofs": 0.5},
                     "baseLayer": "body", "var_lr": "b_lr", "var_ud": "b_ud"}],
    "hairControl": [{"enabled": 1, "gravity": 1, "friction_x": 0.1, "friction_y": 0.1, "b_rate": 0.5,
                     "v_bound": 0.5, "ud_eft": 1, "bend_spd": 0.2, "bend_vol": 3,
                     "length": [10, 10], "scale_x": [1, 1], "scale_y": [1, 1],
                     "param": {"op": {}, "ofs": 1, "bendR": 0.5, "bendS": 0.25,
                               "bp": [{}, {"y": 10}], "p": [{}, {"y": 20}], "pv": [{}, {}]},
                     "baseLayer": "head", "var_lr": "h_lr", "var_lrm": "h_lrm", "var_ud": "h_ud"}],
    "eyeControl": [{"enabled": 1, "beginFrame": 0, "endFrame": 10, "blinkIntervalMin": 3,
                    "blinkIntervalMax": 9, "blinkFrameCount": 10, "blinkEnabled": 1,
                    "edge": [[0, 10], [20, 30]], "node": [[10, 20]], "label": "eye"}],
    "eyebrowControl": [{"enabled": 1, "beginFrame": 5, "edge": [[0, 10], [20, 30]],
                        "node": [[10, 20]], "label": "brow"}],
    "mouthControl": [{"enabled": 1, "beginFrame": 2, "label": "mouth", "talkLabel": "talk"}],
    "transitionControl": [{"enabled": 1, "label": "blush"}, {"enabled": 1, "label": "smile"}],
    "selectorControl": [{"label": "face", "enabled": 1, "optionList": [
        {"label": "smile", "offValue": 0, "onValue": 1}, {"label": "blush", "offValue": 0, "onValue": 1}]}],
    "loopControl": [{"enabled": 1, "transitionList": [[0, 10, 4], [10, 0, 4]], "var_loop": "loop"}],
    "clampControl": [{"enabled": 1, "type": 1, "var_lr": "head_lr", "var_ud": "head_ud", "min": -30,
                      "max": 30}],
    "mirrorControl": {"variableMatchList": ["_lr"]},
    "instantVariableList": ["blush"],
    "timelineControl": [{"label": "idle", "loopBegin": 10, "loopEnd": 30, "lastTime": 30,
                         "variableList": [{"label": "v", "frameList": [
                             {"time": 0, "type": 1, "content": {"value": 1, "easing": 1}},
                             {"time": 10, "type": 1, "content": {"value": 5}},
                             {"time": 20, "type": 0}]}]}],
})

MALFORMED = dict(EMPTY, **{
    "loopControl": [{"enabled": 1, "transitionList": [], "var_loop": "a"},
                    {"enabled": 1, "transitionList": [[0, 1, 0], [0, 1, -1]], "var_loop": "b"}],
    "eyeControl": [{"enabled": 1, "beginFrame": 5, "endFrame": 5, "blinkFrameCount": 0, "blinkEnabled": 1,
                    "edge": [[0, 10]], "node": [[10, 50]], "label": "eye"}],
    "transitionControl": [{"enabled": 1, "label": "x"}],
    "selectorControl": [{"label": "face", "enabled": 1,
                         "optionList": [{"label": "x", "offValue": 2, "onValue": 2}]}],
    "timelineControl": [{"label": "idle", "loopBegin": 10, "loopEnd": 5, "lastTime": -1,
                         "variableList": []}],
})

# Advance 1; set eye 25 over 4; play idle; advance 2.5; blend; finish; weight; coordinate; scale.
CALLS = bytes([0, 72, 1, 0, 200, 96, 64, 2, 7, 0, 0, 84, 5, 7, 68, 80, 72, 0, 6, 7, 72, 8, 72, 80, 90, 64,
               9, 80, 64, 64, 10, 0, 255, 1, 2, 72, 253, 64, 0, 252])

SEEDS = {
    "empty": (EMPTY, b""),
    "full": (FULL, CALLS),
    "malformed": (MALFORMED, CALLS),
    "missing_list": ({k: v for k, v in EMPTY.items() if k != "bustControl"}, b""),
}


def main():
    os.makedirs(ROOT, exist_ok=True)
    for name, (meta, calls) in SEEDS.items():
        with open(os.path.join(ROOT, name), "wb") as f:
            f.write(json.dumps(meta).encode("utf-8") + b"\0" + calls)


if __name__ == "__main__":
    main()
