// Render modes: which renderer a new render context gets, and the process-wide default that
// mode 0 stands for.
#pragma once

#include <atomic>
#include <cstdint>

namespace MovenaGL {

enum MGLRenderMode : int32_t {
  renderModeDefault = 0,     // the mode held in mglDefaultRenderMode
  renderModeHybrid = 1,      // paint buffer for 2D, OpenGL for 3D
  renderModeSoftware = 2,    // the software buffered renderer
  renderModeOpenGL = 3,      // the plain OpenGL buffered renderer
  renderModeStandard = 4,    // the standard OpenGL render context (and any unlisted value)
};

// What mode 0 means. Starts as the hybrid mode; the OpenGL window set-up makes it
// renderModeOpenGL.
extern std::atomic<int32_t> mglDefaultRenderMode;

// The OpenGL window set-up's defaults: 32-bit ABGR images, and renderModeOpenGL for mode 0.
// The engine's end (its last FinalizeEngine) gives back the defaults this replaced, so that a
// later session in the same process starts from the plain ones.
void mglMakeOpenGLTheRenderDefault();

// The renderer a mode gets: one of renderModeHybrid, renderModeSoftware, renderModeOpenGL and
// renderModeStandard, with the default read once.
MGLRenderMode mglResolveRenderMode(int32_t mode);

}  // namespace MovenaGL
