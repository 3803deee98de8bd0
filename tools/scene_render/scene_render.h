// ruxal_scene_render: reads a scene file, plays one of its compositions frame by frame on a fake
// clock and writes every frame as PNG, once through OpenGL (an EGL pbuffer) and once through
// the software renderer. `main` only hands its arguments over; the tests call the same function.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace scene_render {

// The renderers a run draws with.
enum RendererMask : uint32_t {
  rendererSoftware = 1,
  rendererOpenGL = 2,
  rendererBoth = 3,
};

// One rendered frame kept in memory (ARGB, row by row).
struct Frame {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;
};

struct RunResult {
  int exitCode = 1;
  // Per renderer, the frames written (only with keepFrames).
  std::vector<Frame> software;
  std::vector<Frame> gl;
  bool glDrawn = false;
};

struct RunOptions {
  // Frames are kept in the result as well as written.
  bool keepFrames = false;
  uint32_t renderers = rendererBoth;
  // Frames written are only these indices when not empty (all when empty).
  std::vector<int64_t> onlyFrames;
};

// The whole tool: arguments without the program name; lines for the user go to err.
RunResult RunSceneRender(const std::vector<std::string> &arguments, std::ostream &err,
                         const RunOptions &options = RunOptions{});

// The tool's exit code for the arguments.
int SceneRenderMain(const std::vector<std::string> &arguments, std::ostream &err);

}  // namespace scene_render
