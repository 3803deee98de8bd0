// The growth of a letter's border mask: `passes` times, the mask shifted one pixel each way is
// added into `work` (channel by channel, saturating at 255) and `work` becomes the mask. Each
// pass works on the part that can be non-zero by then (the first non-zero pixels grown by a
// pixel a pass), not the whole image, which is sized for the widest border.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_memory.h"

namespace MovenaGL {

// `mask` and `work` are 32-bit images of one size; `work` must start empty (the first pass adds
// into it) and ends equal to `mask`. Answers the pixels the blends and copies went over (the
// work done); nothing changes when either image has no pixels.
uint64_t mglGrowLetterMask(MGLImageMemory *mask, MGLImageMemory *work, uint32_t passes);

}  // namespace MovenaGL
