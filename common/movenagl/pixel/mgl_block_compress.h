// BC1 (S3TC / DXT1) encoding of 32-bit images: a density-weighted endpoint search in RGB
// space, an extension along the endpoints' axis, and optional error feedback.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_memory.h"

namespace MovenaGL {

// Error modes: 0 none, 1 carried through the block, 2 reset after every row of four,
// 3 halved after every row of four.
// 1 when the source is not 32-bit with pitchPixel 4 (or the destination cannot hold the
// blocks); else 0. The destination's alpha flag selects the alpha-aware rules.
int32_t mglCompressImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src, int32_t errorMode);

// One 4 x 4 block of working pixels (row-major) into 8 bytes.
void mglCompressBlockBC1(uint8_t out[8], const uint32_t pixels[16], bool alpha, int32_t errorMode);

}  // namespace MovenaGL
