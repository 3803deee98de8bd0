// The command line of ruxal_scene_render.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/engine_setup/tool_engine_options.h"

namespace scene_render {

// Frames drawn when --frames is not given: the composition's own count, at most this many.
constexpr int64_t kDefaultFrameLimit = 120;
constexpr int64_t kMaxFrames = 100000;

struct Arguments {
  std::string scene;
  std::string composition;
  int64_t frames = -1;  // -1: the default
  std::string out = "scene_frames";
  // The engine's start: --time-ms, --save, --font-dir and --trace as every script tool takes
  // them (the tool's own --frames and --out are not the engine's window frames).
  RuxalTools::ToolEngineOptions engine;
  // --scenario MODULE[#LABEL]: one scenario thread at the module (its label when given).
  std::string scenarioModule;
  std::string scenarioLabel;
  // --sorvath: the scenario's expressions in Sorvath (else Calmeth).
  bool scenarioSorvath = false;
  bool help = false;
};

extern const char kUsage[];

// False with the reason on err; --help sets help and stops there.
bool ParseArguments(const std::vector<std::string> &arguments, Arguments &parsed, std::ostream &err);

}  // namespace scene_render
