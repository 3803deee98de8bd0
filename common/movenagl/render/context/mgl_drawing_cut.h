// The cut that ends every drawing under way once the game is over: sprite trees stop at their
// next child (in a paint and in a tick) and recorded primitives stop replaying, so that a frame
// of many sprites already being painted gives the sprites' lock back to the tear-down at once
// instead of when it ends. Process-wide; cleared for the next game.
#pragma once

#include <atomic>

namespace MovenaGL {

namespace drawing_cut_detail {
extern std::atomic<bool> g_drawingCut;
}  // namespace drawing_cut_detail

void mglCutDrawing(bool cut);
// Read once per child drawn or ticked: inline, one relaxed load.
inline bool mglIsDrawingCut() { return drawing_cut_detail::g_drawingCut.load(std::memory_order_relaxed); }

}  // namespace MovenaGL
