// The small JSON project the motion tests load: a looping timeline "idle", a 20-frame timeline
// "wave", and two flat layers inside a 640 x 480 character centred on its origin.
#pragma once

#include <string>

namespace motion_test {

inline std::string FixtureProject() {
  return R"({"metadata": {
    "base": {"chara": "girl", "motion": "idle"},
    "bustControl": [], "hairControl": [], "partsControl": [], "eyeControl": [], "eyebrowControl": [],
    "mouthControl": [], "transitionControl": [], "loopControl": [], "clampControl": [],
    "mirrorControl": {"variableMatchList": []},
    "timelineControl": [
      {"label": "idle", "loopBegin": 0, "loopEnd": 30, "lastTime": 30, "variableList": [
        {"label": "v", "frameList": [{"time": 0, "type": 1, "content": {"value": 0}},
                                     {"time": 30, "type": 0}]}]},
      {"label": "wave", "lastTime": 20, "variableList": [
        {"label": "w", "frameList": [{"time": 0, "type": 1, "content": {"value": 0}},
                                     {"time": 20, "type": 0}]}]}]},
  "layers": [
    {"left": -320, "top": -240, "width": 640, "height": 480, "color": [10, 20, 30, 255]},
    {"left": -50, "top": -200, "width": 100, "height": 80, "color": [200, 100, 50, 255]}]})";
}

}  // namespace motion_test
