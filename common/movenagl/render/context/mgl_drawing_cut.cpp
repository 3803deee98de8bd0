#include "common/movenagl/render/context/mgl_drawing_cut.h"

#include <atomic>

namespace MovenaGL {

namespace {

std::atomic<bool> g_drawingCut{false};

}  // namespace

void mglCutDrawing(bool cut) { g_drawingCut.store(cut, std::memory_order_relaxed); }
bool mglIsDrawingCut() { return g_drawingCut.load(std::memory_order_relaxed); }

}  // namespace MovenaGL
