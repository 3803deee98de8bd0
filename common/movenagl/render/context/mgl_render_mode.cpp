#include "common/movenagl/render/context/mgl_render_mode.h"

namespace MovenaGL {

std::atomic<int32_t> mglDefaultRenderMode{renderModeHybrid};

MGLRenderMode mglResolveRenderMode(int32_t mode) {
  const int32_t defaultMode = mglDefaultRenderMode.load(std::memory_order_relaxed);
  if (mode == renderModeDefault) mode = defaultMode;
  if (mode == renderModeHybrid && defaultMode == renderModeSoftware) mode = renderModeSoftware;
  switch (mode) {
    case renderModeHybrid:
    case renderModeSoftware:
    case renderModeOpenGL:
      return static_cast<MGLRenderMode>(mode);
    default:
      return renderModeStandard;
  }
}

}  // namespace MovenaGL
