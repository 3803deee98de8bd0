// ruxal_scene_render: reads a scene file, plays one of its compositions frame by frame on a fake
// clock and writes every frame as PNG, once through OpenGL (an EGL pbuffer) and once through
// the software renderer. The scene's Sorvath and Calmeth scripts compile into the composition
// manager's machines and their items and controllers run at every update; one scenario thread
// may run beside it (--scenario), its screens drawn over each frame. `main` only hands its
// arguments over; the tests call the same function.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace gltest {
class Rig;
}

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

// What a caller that plays the frames itself is handed once the composition is applied.
struct FrameDriver {
  // Plays frame k on from the one before (k 0 jumps to the start) and draws it; false when the
  // frame was not drawn.
  std::function<bool(int64_t k)> drawFrame;
  // The target's pixels as last drawn (ARGB, row by row, alpha forced opaque); none for a
  // target kept on the device only.
  std::function<Frame()> readFrame;
  // The OpenGL run's rig (its render thread owns the context); null on the software renderer.
  gltest::Rig *rig = nullptr;
};

struct RunOptions {
  // Frames are kept in the result as well as written.
  bool keepFrames = false;
  uint32_t renderers = rendererBoth;
  // Frames written are only these indices when not empty (all when empty).
  std::vector<int64_t> onlyFrames;
  // The target's size; zero takes the composition's screen.
  uint32_t targetWidth = 0;
  uint32_t targetHeight = 0;
  // Buffer flags of the target and depth images (a game's scene sprite keeps them on the device
  // only: then nothing is read back and readFrame gives no pixels).
  uint64_t targetBufferFlags = 0;
  // When set, each renderer's run hands its frames to this instead of writing them: it is
  // called once, after the composition is applied, and its answer is the run's success.
  std::function<bool(const FrameDriver &)> drive;
};

// The whole tool: arguments without the program name; lines for the user go to err.
RunResult RunSceneRender(const std::vector<std::string> &arguments, std::ostream &err,
                         const RunOptions &options = RunOptions{});

// The tool's exit code for the arguments.
int SceneRenderMain(const std::vector<std::string> &arguments, std::ostream &err);

}  // namespace scene_render
