// The cut that ends every drawing under way once the game is over: sprite trees stop at their
// next child (in a paint and in a tick) and recorded primitives stop replaying, so that a frame
// of many sprites already being painted gives the sprites' lock back to the tear-down at once
// instead of when it ends. Process-wide; cleared for the next game.
#pragma once

namespace MovenaGL {

void mglCutDrawing(bool cut);
bool mglIsDrawingCut();

}  // namespace MovenaGL
