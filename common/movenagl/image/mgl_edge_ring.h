// Placing a frame into a sheet or an atlas: the frame is converted in, and for a frame without
// alpha the one-pixel ring around it repeats its edge pixels, so that filtered sampling at the
// frame's border does not pick up its neighbours.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_memory.h"

namespace MovenaGL {

// Converts frame into sheet at (x, y); repeats the edges outward when the frame has no alpha
// and ring is true.
void mglPlaceFrameWithRing(MGLImageMemory *sheet, const MGLImageMemory *frame, int32_t x,
                           int32_t y, bool ring);

}  // namespace MovenaGL
