/*
 * Holds the flag as one atomic, so setting and polling it take no lock.
 */
#include "common/movenagl/render/context/mgl_drawing_cut.h"

namespace MovenaGL {

namespace drawing_cut_detail {
std::atomic<bool> g_drawingCut{false};
}  // namespace drawing_cut_detail

void mglCutDrawing(bool cut) { drawing_cut_detail::g_drawingCut.store(cut, std::memory_order_relaxed); }

}  // namespace MovenaGL
